// Which refusals mean the register's menu or bills are out of date.

/**
 * The props reloaded after such a refusal; the menu is fetched again only then. Items name their
 * groups by id, so the groups always come with them.
 */
export const STALE_PROPS = ['items', 'modifierGroups', 'sources', 'openBills'];

const STALE_FIELDS = ['expected_total', 'items', 'source_id', 'order'];
const STALE_CODES = ['ALREADY_PAID', 'ORDER_CANCELLED', 'STATUS_CHANGED'];

/** Decided by the first field error: its field (or the field it sits under) or its code. */
export function refusalIsStale(errors: Record<string, string>): boolean {
  const [field, message] = Object.entries(errors)[0] ?? [];
  if (!field) return false;
  const code = String(message ?? '').split('|')[0] ?? '';
  const root = field.split('.')[0] ?? field;
  return STALE_FIELDS.includes(root) || STALE_CODES.includes(code);
}
