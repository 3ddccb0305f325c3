import { describe, expect, it } from 'vitest';
import { priceCartLines } from './cart-pricing';
import type { MenuGroup, RegisterItem } from './menu-types';
import { resolveMenu } from './register-menu';

// One group shared by two items, as the page sends it: once, named by id.
const sugar: MenuGroup = {
  id: 5,
  name: 'Sugar',
  min_select: 1,
  max_select: 1,
  options: [
    { id: 50, name: 'Normal', price_delta: 0 },
    { id: 51, name: 'Palm sugar', price_delta: 3_000 },
  ],
};
const extras: MenuGroup = {
  id: 6,
  name: 'Extras',
  min_select: 0,
  max_select: 2,
  options: [{ id: 60, name: 'Oat milk', price_delta: 6_000 }],
};
const items: RegisterItem[] = [
  { id: 1, category_id: 1, name: 'Kopi Susu', price: 18_000, modifier_group_ids: [6, 5] },
  { id: 2, category_id: 1, name: 'Es Teh', price: 8_000, modifier_group_ids: [5] },
  { id: 3, category_id: 2, name: 'Roti', price: 12_000 },
  { id: 4, category_id: 2, name: 'Pisang', price: 10_000, modifier_group_ids: [99, 5] },
];

describe('the register menu as sent', () => {
  const menu = resolveMenu(items, [sugar, extras]);

  it('gives each item its groups in its own order, sharing one group between items', () => {
    expect(menu.map((item) => item.modifier_groups?.map((group) => group.id))).toEqual([
      [6, 5],
      [5],
      [],
      [5],
    ]);
    expect(menu[0]?.modifier_groups?.[1]).toBe(menu[1]?.modifier_groups?.[0]);
    expect(menu[0]).not.toHaveProperty('modifier_group_ids');
  });

  it('prices and checks a line through the shared group of its own item', () => {
    const priced = priceCartLines(
      [
        { key: 'a', itemId: 2, variantId: null, modifierOptionIds: [51], quantity: 2, note: null },
        { key: 'b', itemId: 1, variantId: null, modifierOptionIds: [60], quantity: 1, note: null },
      ],
      menu,
    );
    expect(priced.map((line) => [line.unitPrice, line.lineTotal, line.problem])).toEqual([
      [11_000, 22_000, null],
      // The sugar group is required on this item too.
      [24_000, 24_000, 'changed'],
    ]);
  });
});
