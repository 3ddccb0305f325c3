// The register's menu arrives normalised (a group shared by many items is sent once); the screen
// works with each item holding its own groups.

import type { MenuGroup, MenuItem, RegisterItem } from '@/components/pos/menu-types';

/**
 * Each item with its groups in its own order. The groups are shared, not copied. An id missing
 * from `groups` is skipped: both lists come from one read and are reloaded together, and should
 * a line still miss a required choice the server refuses it and the menu is reloaded.
 */
export function resolveMenu(items: RegisterItem[], groups: MenuGroup[]): MenuItem[] {
  const byId = new Map(groups.map((group) => [group.id, group]));
  return items.map(({ modifier_group_ids: ids, ...item }) => ({
    ...item,
    modifier_groups: (ids ?? []).flatMap((id) => {
      const group = byId.get(id);
      return group ? [group] : [];
    }),
  }));
}
