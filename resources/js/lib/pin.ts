export const MIN_PIN_LENGTH = 4;
export const MAX_PIN_LENGTH = 6;

/** The positions a member's PIN has; a missing or odd length falls back into 4 … 6. */
export function pinLength(length: number | null | undefined): number {
  if (typeof length !== 'number' || !Number.isFinite(length)) return MIN_PIN_LENGTH;
  return Math.min(MAX_PIN_LENGTH, Math.max(MIN_PIN_LENGTH, Math.trunc(length)));
}

/** Keeps the digits of what was typed or pasted, at most `length` of them. */
export function filterPin(value: string, length: number = MAX_PIN_LENGTH): string {
  return value.replace(/\D/g, '').slice(0, length);
}

/** A key that types into the PIN: a digit or Backspace, without Ctrl, Alt or Meta held. */
export function pinKey(
  event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'altKey' | 'metaKey'>,
): string | 'backspace' | null {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  if (event.key === 'Backspace') return 'backspace';
  return /^[0-9]$/.test(event.key) ? event.key : null;
}
