import { describe, expect, it } from 'vitest';
import { isCurrent, showsNavigation, visibleEntries } from './navigation';

const keys = (permissions: string[], kitchen = true) =>
  visibleEntries(permissions, { kitchen_enabled: kitchen }).map((entry) => entry.key);

describe('navigation entries', () => {
  const owner = [
    'pos.use',
    'orders.view',
    'kitchen.view',
    'menu.manage',
    'reports.view',
    'staff.manage',
    'settings.manage',
    'device.manage',
  ];

  it.each([
    ['owner', owner, true, ['pos', 'orders', 'kitchen', 'menu', 'reports', 'staff', 'settings']],
    [
      'owner without kitchen',
      owner,
      false,
      ['pos', 'orders', 'menu', 'reports', 'staff', 'settings'],
    ],
    ['cashier', ['pos.use', 'orders.view', 'kitchen.view'], true, ['pos', 'orders', 'kitchen']],
    ['device manager only', ['device.manage'], true, ['settings']],
    ['kitchen only', ['kitchen.view'], true, ['kitchen']],
    ['kitchen only, kitchen off', ['kitchen.view'], false, []],
    ['nothing', [], true, []],
  ])('%s', (_name, permissions, kitchen, expected) => {
    expect(keys(permissions, kitchen)).toEqual(expected);
  });

  it('keeps the fixed order whatever the order of permissions', () => {
    expect(keys(['settings.manage', 'menu.manage', 'pos.use'])).toEqual([
      'pos',
      'menu',
      'settings',
    ]);
  });

  it('shows no bars for a kitchen-only user or in full screen', () => {
    expect(
      showsNavigation(visibleEntries(['kitchen.view'], { kitchen_enabled: true }), false),
    ).toBe(false);
    expect(showsNavigation(visibleEntries(['pos.use'], null), false)).toBe(true);
    expect(showsNavigation(visibleEntries(['pos.use'], null), true)).toBe(false);
  });
});

describe('current entry', () => {
  it.each([
    ['/orders', true],
    ['/orders/5', true],
    ['/orders?date=2025-01-02', true],
    ['/ordersx', false],
    ['/pos', false],
  ])('%s', (url, current) => {
    expect(isCurrent(url, '/orders')).toBe(current);
  });
});
