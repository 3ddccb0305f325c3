// The open dialogs, newest last. Only the topmost one answers Escape and its backdrop, and the
// page behind stays still while any is open.

type Entry = { id: number; dismissible: () => boolean; close: () => void };

const stack: Entry[] = [];
let nextId = 1;
let savedOverflow: string | null = null;

function onKeyDown(event: KeyboardEvent) {
  if (event.key !== 'Escape') return;
  const top = stack[stack.length - 1];
  if (!top) return;
  event.preventDefault();
  event.stopPropagation();
  if (top.dismissible()) top.close();
}

function lockScroll() {
  savedOverflow = document.body.style.overflow;
  document.body.style.overflow = 'hidden';
  document.addEventListener('keydown', onKeyDown, true);
}

function unlockScroll() {
  document.body.style.overflow = savedOverflow ?? '';
  savedOverflow = null;
  document.removeEventListener('keydown', onKeyDown, true);
}

/** Adds a dialog on top; returns its id. */
export function pushDialog(dismissible: () => boolean, close: () => void): number {
  const id = nextId++;
  if (stack.length === 0) lockScroll();
  stack.push({ id, dismissible, close });
  return id;
}

export function removeDialog(id: number): void {
  const index = stack.findIndex((entry) => entry.id === id);
  if (index < 0) return;
  stack.splice(index, 1);
  if (stack.length === 0) unlockScroll();
}

export function isTopDialog(id: number): boolean {
  return stack[stack.length - 1]?.id === id;
}

export function openDialogCount(): number {
  return stack.length;
}
