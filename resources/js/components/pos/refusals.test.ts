import { describe, expect, it } from 'vitest';
import { refusalIsStale } from './refusals';

describe('refusals that make the register reload', () => {
  it.each([
    [{ expected_total: 'PRICE_CHANGED' }, true],
    [{ 'items.1.item_id': 'ITEM_SOLD_OUT|itemName=Roti' }, true],
    [{ items: 'AMOUNT_TOO_LARGE' }, true],
    [{ source_id: 'SOURCE_REQUIRED' }, true],
    [{ 'payment.method': 'ALREADY_PAID' }, true],
    [{ order: 'ORDER_CANCELLED' }, true],
    [{ 'payment.amount_received': 'INSUFFICIENT_CASH' }, false],
    [{ customer_whatsapp: 'INVALID_PHONE' }, false],
    // Only the first error decides.
    [{ customer_name: 'NAME_TOO_LONG', expected_total: 'PRICE_CHANGED' }, false],
    [{}, false],
  ])('%j', (errors, stale) => {
    expect(refusalIsStale(errors)).toBe(stale);
  });
});
