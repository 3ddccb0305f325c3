/** Focuses the control marked data-field="name" and scrolls it to the middle of the screen. */
export function focusField(name: string | null, root: ParentNode = document): void {
  if (!name) return;
  const element = root.querySelector<HTMLElement>(`[data-field="${CSS.escape(name)}"]`);
  if (!element) return;
  element.focus({ preventScroll: true });
  element.scrollIntoView?.({ block: 'center', behavior: 'smooth' });
}

/** Focus after React has rendered the row that is to receive it. */
export function focusFieldSoon(name: string | null): void {
  if (!name) return;
  requestAnimationFrame(() => focusField(name));
}
