import { describe, expect, it } from 'vitest';
import vectors from '../../../tests/vectors/pricing.json';
import { compute, outletCharges, percentDiscountBps } from './pricing';

type VectorCase = {
  name: string;
  lines: { base_price: number; modifier_deltas: number[]; quantity: number }[];
  discount: { type: string; value: string } | null;
  service_charge_rate_bps: number;
  tax_rate_bps: number;
  expected: {
    error?: string;
    lines?: { unit_price: number; line_total: number }[];
    subtotal?: number;
    discount_amount?: number;
    service_charge_amount?: number;
    tax_amount?: number;
    total?: number;
  };
};

const cases = (vectors as { cases: VectorCase[] }).cases;

// The server's pricing tests read the same file, so a rule that drifts on either side fails here.
describe('pricing mirror against the shared vectors', () => {
  it('has the shared cases', () => {
    expect(cases.length).toBeGreaterThan(10);
  });

  it.each(cases.map((c) => [c.name, c] as const))('%s', (_name, vector) => {
    const result = compute(
      vector.lines.map((line) => ({
        basePrice: line.base_price,
        modifierDeltas: line.modifier_deltas,
        quantity: line.quantity,
      })),
      vector.discount,
      { serviceChargeRateBps: vector.service_charge_rate_bps, taxRateBps: vector.tax_rate_bps },
    );
    const expected = vector.expected;
    if (expected.error) {
      expect(result).toEqual({ ok: false, error: expected.error });
      return;
    }
    if (!result.ok) throw new Error(`refused with ${result.error}`);
    const totals = result.value;
    expect({
      subtotal: totals.subtotal,
      discount_amount: totals.discountAmount,
      service_charge_amount: totals.serviceChargeAmount,
      tax_amount: totals.taxAmount,
      total: totals.total,
    }).toEqual({
      subtotal: expected.subtotal,
      discount_amount: expected.discount_amount,
      service_charge_amount: expected.service_charge_amount,
      tax_amount: expected.tax_amount,
      total: expected.total,
    });
    if (expected.lines) {
      expect(
        totals.lines.map((line) => ({ unit_price: line.unitPrice, line_total: line.lineTotal })),
      ).toEqual(expected.lines);
    }
  });
});

describe('what the register sends as a discount', () => {
  // The discount dialog stores numbers; the server reads their shortest decimal form.
  it.each([
    [10, 1000],
    [12.5, 1250],
    [0.01, 1],
    [100, 10000],
    [12.345, null],
    [100.01, null],
    [-1, null],
  ])('percent %s is %s bps', (value, bps) => {
    expect(percentDiscountBps(value)).toBe(bps);
  });

  it('charges only what the outlet switched on', () => {
    expect(
      outletCharges({
        service_charge_enabled: false,
        service_charge_rate_bps: 500,
        tax_enabled: true,
        tax_rate_bps: 1100,
      }),
    ).toEqual({ serviceChargeRateBps: 0, taxRateBps: 1100 });
  });
});
