// When a dragged bottom sheet is let go, it closes if pulled far enough or flicked down.

export type DragSample = { time: number; y: number };

export const FLICK_WINDOW = 120;
export const FLICK_DISTANCE = 24;
export const FLICK_SPEED = 0.5;
export const SLIDE_OUT_MS = 200;

export function closeDistance(sheetHeight: number): number {
  return Math.min(140, sheetHeight * 0.3);
}

/** `samples` are the pointer positions of the drag, oldest first; `offset` the current pull. */
export function releaseCloses(offset: number, sheetHeight: number, samples: DragSample[]): boolean {
  if (offset > closeDistance(sheetHeight)) return true;
  const last = samples[samples.length - 1];
  if (!last) return false;
  const first = samples.find((sample) => last.time - sample.time <= FLICK_WINDOW);
  if (!first || first === last) return false;
  const distance = last.y - first.y;
  const elapsed = last.time - first.time;
  return distance > FLICK_DISTANCE && elapsed > 0 && distance / elapsed > FLICK_SPEED;
}
