import { describe, expect, it } from 'vitest';
import {
  amountDue,
  buildPaymentBody,
  canConfirm,
  defaultMethod,
  offeredMethods,
  type PaymentChoice,
  pressKeypad,
  quickCashAmounts,
} from './payment-rules';

describe('quick cash amounts', () => {
  it.each([
    [37_500, [37_500, 40_000, 50_000, 100_000]],
    // 100,000 would be the fifth candidate.
    [12_000, [12_000, 15_000, 20_000, 50_000]],
    // A round amount is its own rounding for the small notes; duplicates go.
    [50_000, [50_000, 60_000, 100_000]],
    [0, [0]],
  ])('for %i', (due, expected) => {
    expect(quickCashAmounts(due)).toEqual(expected);
  });
});

describe('cash keypad', () => {
  it.each([
    [null, '5', 5],
    [5, '000', 5_000],
    [5_000, 'back', 500],
    [5, 'back', null],
    [null, 'back', null],
    [null, '0', 0],
    // Capped at the money input's largest value, as typing is.
    [999_999_999, '9', 9_999_999_999],
    [9_999_999_999, '0', 9_999_999_999],
    [99_999_999, '000', 9_999_999_999],
  ] as const)('%s then %s gives %s', (current, key, expected) => {
    expect(pressKeypad(current, key)).toBe(expected);
  });
});

describe('payment body and its confirm rule', () => {
  const walkIn = { code: 'walk_in', name: 'Walk-in', is_marketplace: false };
  const gofood = { code: 'gofood', name: 'GoFood', is_marketplace: true };
  const choice = (over: Partial<PaymentChoice>): PaymentChoice => ({
    method: 'cash',
    received: null,
    provider: null,
    cardType: 'debit',
    reference: '',
    ...over,
  });

  it('offers the marketplace only for a marketplace source, and then by default', () => {
    expect(offeredMethods(false)).toEqual(['cash', 'qris', 'bank_transfer', 'ewallet', 'card']);
    expect(offeredMethods(true).at(-1)).toBe('marketplace');
    expect([defaultMethod(false), defaultMethod(true)]).toEqual(['cash', 'marketplace']);
  });

  it.each([
    ['cash short', choice({ received: 40_000 }), walkIn, false],
    ['cash without an amount', choice({}), walkIn, false],
    ['cash exact', choice({ received: 47_203 }), walkIn, true],
    ['cash with change', choice({ received: 50_000 }), walkIn, true],
    ['e-wallet without a provider', choice({ method: 'ewallet' }), walkIn, false],
    ['e-wallet with a provider', choice({ method: 'ewallet', provider: 'ovo' }), walkIn, true],
    ['card', choice({ method: 'card' }), walkIn, true],
    ['card of an unknown type', choice({ method: 'card', cardType: 'amex' }), walkIn, false],
    ['marketplace for a walk-in', choice({ method: 'marketplace' }), walkIn, false],
    ['marketplace for GoFood', choice({ method: 'marketplace' }), gofood, true],
    ['QRIS', choice({ method: 'qris' }), walkIn, true],
  ] as const)('%s', (_name, picked, source, enabled) => {
    const body = buildPaymentBody(picked, 47_203, source);
    expect(canConfirm(body, 47_203, source)).toBe(enabled);
  });

  it('refuses a body whose amount is not the amount due', () => {
    const body = buildPaymentBody(choice({ method: 'qris' }), 47_203, walkIn);
    expect(canConfirm(body, 47_204, walkIn)).toBe(false);
  });

  it.each([
    [
      choice({ received: 50_000, reference: 'ignored' }),
      walkIn,
      {
        method: 'cash',
        method_detail: null,
        amount: 1000,
        amount_received: 50_000,
        reference: null,
      },
    ],
    [
      choice({ method: 'qris', reference: '  TX-77  ' }),
      walkIn,
      {
        method: 'qris',
        method_detail: null,
        amount: 1000,
        amount_received: null,
        reference: 'TX-77',
      },
    ],
    [
      choice({ method: 'ewallet', provider: 'dana', reference: '   ' }),
      walkIn,
      {
        method: 'ewallet',
        method_detail: 'dana',
        amount: 1000,
        amount_received: null,
        reference: null,
      },
    ],
    [
      choice({ method: 'card', cardType: 'credit', reference: '4242' }),
      walkIn,
      {
        method: 'card',
        method_detail: 'credit',
        amount: 1000,
        amount_received: null,
        reference: '4242',
      },
    ],
    [
      choice({ method: 'marketplace', reference: 'x' }),
      gofood,
      {
        method: 'marketplace',
        method_detail: 'gofood',
        amount: 1000,
        amount_received: null,
        reference: null,
      },
    ],
  ] as const)('sends %j', (picked, source, expected) => {
    expect(buildPaymentBody(picked, 1000, source)).toEqual(expected);
  });

  it('owes the total less the succeeded payments, never less than nothing', () => {
    const payments = [
      { amount: 10_000, status: 'succeeded' },
      { amount: 5_000, status: 'voided' },
    ];
    expect(amountDue({ total: 25_000, payments })).toBe(15_000);
    expect(amountDue({ total: 5_000, payments })).toBe(0);
  });
});
