import { flushSync } from 'react-dom';

/** Focuses the control marked data-field="name" and scrolls it to the middle of the screen. */
export function focusField(name: string | null, root: ParentNode = document): void {
  if (!name) return;
  const element = root.querySelector<HTMLElement>(`[data-field="${CSS.escape(name)}"]`);
  if (!element) return;
  element.focus({ preventScroll: true });
  element.scrollIntoView?.({ block: 'center', behavior: 'smooth' });
}

/**
 * Applies a change and focuses a field it renders, in the same event: focus that came a frame
 * later could land in the middle of the next keystrokes and send them to the wrong field.
 */
export function changeThenFocus(change: () => void, name: string | null): void {
  flushSync(change);
  focusField(name);
}
