export type NavKey = 'pos' | 'orders' | 'kitchen' | 'menu' | 'reports' | 'staff' | 'settings';

export type NavEntry = { key: NavKey; href: string; permissions: string[] };

export const NAV_ENTRIES: NavEntry[] = [
  { key: 'pos', href: '/pos', permissions: ['pos.use'] },
  { key: 'orders', href: '/orders', permissions: ['orders.view'] },
  { key: 'kitchen', href: '/kitchen', permissions: ['kitchen.view'] },
  { key: 'menu', href: '/menu', permissions: ['menu.manage'] },
  { key: 'reports', href: '/reports', permissions: ['reports.view'] },
  { key: 'staff', href: '/staff', permissions: ['staff.manage'] },
  { key: 'settings', href: '/settings', permissions: ['settings.manage', 'device.manage'] },
];

/** The entries this user may open, in their fixed order. */
export function visibleEntries(
  permissions: readonly string[] | null | undefined,
  outlet: { kitchen_enabled?: boolean } | null | undefined,
): NavEntry[] {
  const held = new Set(permissions ?? []);
  return NAV_ENTRIES.filter((entry) => {
    if (!entry.permissions.some((permission) => held.has(permission))) return false;
    return entry.key !== 'kitchen' || outlet?.kitchen_enabled === true;
  });
}

/** A kitchen-only user works without any navigation around the kitchen screen. */
export function showsNavigation(entries: NavEntry[], fullscreen: boolean): boolean {
  return !fullscreen && entries.some((entry) => entry.key !== 'kitchen');
}

export function isCurrent(url: string, href: string): boolean {
  return url === href || url.startsWith(`${href}/`) || url.startsWith(`${href}?`);
}
