let nextKey = 1;

/** A key for a new list row, so React and focus can follow a row that has no id yet. */
export function rowKey(): string {
  return `row-${nextKey++}`;
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high);
}
