import { describe, expect, it } from 'vitest';
import { addLine, type CartLine, type NewLine, setLineQuantity } from '@/stores/cart-store';
import { previewNewOrder, previewRound, priceCartLines } from './cart-pricing';
import type { MenuItem, OrderRecord } from './menu-types';
import { normalizePlate, parsePercent, percentText } from './order-fields';

const line = (over: Partial<NewLine> = {}): NewLine => ({
  itemId: 1,
  variantId: null,
  modifierOptionIds: [],
  quantity: 1,
  note: null,
  ...over,
});

describe('adding lines to the cart', () => {
  it('merges an equal line, whatever the order of its options', () => {
    let lines: CartLine[] = [];
    lines = addLine(lines, line({ modifierOptionIds: [3, 4], note: 'no ice' }), 'a');
    lines = addLine(lines, line({ modifierOptionIds: [4, 3], note: 'no ice', quantity: 2 }), 'b');
    expect(lines).toEqual([
      {
        key: 'a',
        itemId: 1,
        variantId: null,
        modifierOptionIds: [3, 4],
        quantity: 3,
        note: 'no ice',
      },
    ]);
  });

  it.each([
    ['another note', line({ note: 'less sugar' })],
    ['another variant', line({ variantId: 7 })],
    ['an option fewer', line({ modifierOptionIds: [] })],
  ])('keeps a line apart for %s', (_name, other) => {
    const lines = addLine(addLine([], line({ note: 'no ice', modifierOptionIds: [3] })), other);
    expect(lines).toHaveLength(2);
  });

  it('counts no note and an empty note as the same', () => {
    expect(addLine(addLine([], line({ note: null })), line({ note: '' }))).toHaveLength(1);
  });

  it('holds a line at 999', () => {
    const lines = addLine(addLine([], line({ quantity: 999 }), 'a'), line({ quantity: 1 }));
    expect(lines[0]?.quantity).toBe(999);
    expect(setLineQuantity(lines, 'a', 1500)[0]?.quantity).toBe(999);
  });

  it('removes a line lowered to zero', () => {
    const lines = addLine([], line(), 'a');
    expect(setLineQuantity(lines, 'a', 0)).toEqual([]);
  });
});

const kopi: MenuItem = {
  id: 1,
  category_id: 1,
  name: 'Kopi Susu',
  price: 18_000,
  variants: [
    { id: 10, name: 'Regular', price: 18_000 },
    { id: 11, name: 'Large', price: 24_000 },
  ],
  modifier_groups: [
    {
      id: 5,
      name: 'Sugar',
      min_select: 1,
      max_select: 1,
      options: [
        { id: 50, name: 'Normal', price_delta: 0 },
        { id: 51, name: 'Less', price_delta: 0 },
      ],
    },
    {
      id: 6,
      name: 'Extras',
      min_select: 0,
      max_select: 2,
      options: [
        { id: 60, name: 'Oat milk', price_delta: 6_000 },
        { id: 61, name: 'Extra shot', price_delta: 5_000 },
      ],
    },
  ],
};
const teh: MenuItem = { id: 2, category_id: 1, name: 'Es Teh', price: 8_000 };

const cartLine = (over: Partial<CartLine>): CartLine => ({ key: 'k', ...line(), ...over });

describe('problems of a cart line', () => {
  it.each([
    ['fits', cartLine({ variantId: 11, modifierOptionIds: [50, 60] }), [kopi], null],
    ['item gone from the menu', cartLine({ itemId: 9 }), [kopi], 'unavailable'],
    ['item sold out', cartLine({ itemId: 2 }), [{ ...teh, sold_out: true }], 'soldOut'],
    ['variant gone', cartLine({ variantId: 12, modifierOptionIds: [50] }), [kopi], 'changed'],
    ['variant where the item has none', cartLine({ itemId: 2, variantId: 10 }), [teh], 'changed'],
    [
      'option of no group',
      cartLine({ variantId: 10, modifierOptionIds: [50, 99] }),
      [kopi],
      'changed',
    ],
    ['required group left empty', cartLine({ variantId: 10 }), [kopi], 'changed'],
    [
      'too many in a single group',
      cartLine({ variantId: 10, modifierOptionIds: [50, 51] }),
      [kopi],
      'changed',
    ],
  ] as const)('%s', (_name, cart, items, problem) => {
    expect(priceCartLines([cart], [...items])[0]?.problem).toBe(problem);
  });
});

describe('price preview', () => {
  const charges = { serviceChargeRateBps: 500, taxRateBps: 1000 };

  it('prices variant and options, and leaves problem lines out of the totals', () => {
    const priced = priceCartLines(
      [
        cartLine({ key: 'a', variantId: 11, modifierOptionIds: [50, 60, 61], quantity: 2 }),
        cartLine({ key: 'b', itemId: 2, quantity: 3 }),
      ],
      [kopi, { ...teh, sold_out: true }],
    );
    expect(priced.map((p) => [p.unitPrice, p.lineTotal])).toEqual([
      [35_000, 70_000],
      [8_000, 24_000],
    ]);
    const totals = previewNewOrder(priced, { type: 'amount', value: 50_000 }, charges);
    // 70,000 less 50,000 = 20,000; service 1,000; tax 10 % of 21,000.
    expect(totals).toMatchObject({ subtotal: 70_000, discountAmount: 50_000, total: 23_100 });
  });

  it.each([
    // 10 % of 33,333 is 3,333.3, rounded half up to 3,333.
    [{ type: 'percent', value: 10 }, 33_333, 3_333],
    [{ type: 'amount', value: 50_000 }, 40_000, 40_000],
    // Not acceptable: the preview goes on without it.
    [{ type: 'percent', value: 12.345 }, 40_000, 0],
  ] as const)('discount %j on %i is %i', (discount, price, expected) => {
    const priced = priceCartLines([cartLine({ itemId: 2 })], [{ ...teh, price }]);
    expect(
      previewNewOrder(priced, discount, { serviceChargeRateBps: 0, taxRateBps: 0 }),
    ).toMatchObject({ discountAmount: expected });
  });

  it('charges service on the discounted subtotal and tax on both', () => {
    const priced = priceCartLines([cartLine({ itemId: 2 })], [{ ...teh, price: 100_000 }]);
    expect(previewNewOrder(priced, null, charges)).toMatchObject({
      serviceChargeAmount: 5_000,
      taxAmount: 10_500,
      total: 115_500,
    });
  });

  it("reprices a bill's round with the bill's own discount and rates", () => {
    const bill = {
      id: 4,
      number: 12,
      total: 28_050,
      discount_type: 'percent',
      discount_value: '10.00',
      service_charge_rate_bps: 0,
      tax_rate_bps: 1000,
      items: [
        {
          id: 1,
          round: 1,
          item_id: 2,
          item_name: 'Es Teh',
          quantity: 3,
          unit_price: 9_000,
          line_total: 27_000,
        },
      ],
    } as unknown as OrderRecord;
    // The menu says 8,000 now; the bill keeps its 9,000 and the new line costs 8,000.
    const preview = previewRound(priceCartLines([cartLine({ itemId: 2 })], [teh]), bill);
    expect(preview.billSoFar).toBe(28_050);
    expect(preview.added).toBe(8_000);
    // 35,000 less 3,500 = 31,500, plus 3,150 tax.
    expect(preview.totals?.total).toBe(34_650);
  });
});

describe('plate numbers', () => {
  it.each([
    ['b1234xyz', 'B 1234 XYZ'],
    ['  b-1234-xy ', 'B 1234 XY'],
    ['AB 12', 'AB 12'],
    ['d 5', 'D 5'],
    ['b 12345 xyz', 'B 12345 XYZ'],
    ['motor.merah', 'MOTOR MERAH'],
    ['', ''],
  ])('%j becomes %j', (typed, saved) => {
    expect(normalizePlate(typed)).toBe(saved);
  });
});

describe('typed discount percents', () => {
  it.each([
    ['10', 10],
    ['12,5', 12.5],
    ['12.75', 12.75],
    ['100', 100],
    ['0', 0],
    ['100,01', null],
    ['12,345', null],
    ['1000', null],
    ['', null],
    ['5%', null],
    [',5', null],
  ])('%j gives %s', (typed, value) => {
    expect(parsePercent(typed)).toBe(value);
  });

  it('shows a stored percent with the language decimal mark', () => {
    expect([percentText(12.5, 'id'), percentText(12.5, 'en')]).toEqual(['12,5', '12.5']);
  });
});
