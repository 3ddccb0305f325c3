// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { storageKeys } from '@/lib/storage';
import { emptyCart, restoredCart, useCart } from './cart-store';

const stored = {
  outletId: 3,
  lines: [
    { key: '1-1', itemId: 7, variantId: null, modifierOptionIds: [50], quantity: 2, note: null },
  ],
  addTo: null,
  orderType: 'dine_in',
  tableNumber: '4',
  sourceId: 1,
  customerName: 'Sari',
  customerWhatsapp: '',
  deliveryRef: '',
  driverName: '',
  driverPlate: '',
  discount: { type: 'percent', value: 10 },
};

describe('the cart read back from session storage', () => {
  it('keeps a cart of the current shape, and fills fields an older one lacks', () => {
    expect(restoredCart(stored)).toEqual(stored);
    const { driverPlate: _plate, discount: _discount, ...older } = stored;
    expect(restoredCart(older)).toEqual({ ...stored, driverPlate: '', discount: null });
  });

  it.each([
    ['lines that are no list', { ...stored, lines: 'x' }],
    ['a line holding menu records', { ...stored, lines: [{ key: 'a', item: { id: 7 } }] }],
    ['a line of quantity 0', { ...stored, lines: [{ ...stored.lines[0], quantity: 0 }] }],
    [
      'option ids that are no numbers',
      { ...stored, lines: [{ ...stored.lines[0], modifierOptionIds: ['50'] }] },
    ],
    ['an unknown order type', { ...stored, orderType: 'pickup' }],
    ['a bill without a number', { ...stored, addTo: { orderId: 5 } }],
    ['a discount of no kind', { ...stored, discount: { type: 'free', value: 1 } }],
    ['no object at all', 'cart'],
  ])('starts empty for %s', (_name, value) => {
    expect(restoredCart(value)).toEqual(emptyCart(null));
  });

  it('opens with an empty cart when the stored one cannot be read', async () => {
    sessionStorage.setItem(
      storageKeys.cart,
      JSON.stringify({ state: { lines: [{ key: 'a', modifiers: [{ id: 1 }] }] }, version: 0 }),
    );
    await useCart.persist.rehydrate();
    expect(useCart.getState().lines).toEqual([]);

    sessionStorage.setItem(storageKeys.cart, JSON.stringify({ state: stored, version: 0 }));
    await useCart.persist.rehydrate();
    expect(useCart.getState().lines).toEqual(stored.lines);
  });
});
