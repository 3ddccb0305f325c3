// The register's price preview. It follows the server's pricing rule for rule, because the total
// shown here is sent as `expected_total` and the server refuses the order when the two differ.
// Amounts are whole rupiah; every product stays far below 2^53, so plain numbers are exact.

import { AMOUNT_CEILING } from '@/lib/format';

export const MAX_RATE_BPS = 10_000;
export const MIN_QUANTITY = 1;
export const MAX_QUANTITY = 999;

export type PricingLine = { basePrice: number; modifierDeltas: number[]; quantity: number };

export type Discount = { type: string; value: string | number };

export type PricingError =
  'INVALID_PRICE' | 'INVALID_QUANTITY' | 'AMOUNT_TOO_LARGE' | 'INVALID_DISCOUNT' | 'INVALID_RATE';

export type PricedLine = { unitPrice: number; lineTotal: number };

export type Totals = {
  lines: PricedLine[];
  subtotal: number;
  discountAmount: number;
  serviceChargeRateBps: number;
  serviceChargeAmount: number;
  taxRateBps: number;
  taxAmount: number;
  total: number;
};

export type Charges = { serviceChargeRateBps: number; taxRateBps: number };

export type Priced<T> = { ok: true; value: T } | { ok: false; error: PricingError };

const ok = <T>(value: T): Priced<T> => ({ ok: true, value });
const fail = (error: PricingError): { ok: false; error: PricingError } => ({ ok: false, error });

const isAmount = (value: number) =>
  Number.isSafeInteger(value) && value >= 0 && value <= AMOUNT_CEILING;
const isRate = (bps: number) => Number.isSafeInteger(bps) && bps >= 0 && bps <= MAX_RATE_BPS;

/** (amount × bps + 5,000) ÷ 10,000, truncated: half up for the non-negative amounts priced here. */
export function applyBps(amount: number, bps: number): number {
  return Math.floor((amount * bps + 5_000) / 10_000);
}

/**
 * The decimal text times 10^places as a whole number, or null when it has more fractional
 * digits than that (trailing zeros aside) or is not a plain decimal ("5k", "1e3", "").
 */
export function scaledWhole(value: string | number, places: number): number | null {
  let text = typeof value === 'number' ? String(value) : value;
  let negative = false;
  if (text.startsWith('-') || text.startsWith('+')) {
    negative = text.startsWith('-');
    text = text.slice(1);
  }
  const point = text.indexOf('.');
  const whole = point < 0 ? text : text.slice(0, point);
  let fraction = point < 0 ? '' : text.slice(point + 1);
  if (whole === '' && fraction === '') return null;
  if (!/^\d*$/.test(whole) || !/^\d*$/.test(fraction)) return null;
  fraction = fraction.replace(/0+$/, '');
  if (fraction.length > places) return null;
  const digits = (whole + fraction.padEnd(places, '0')).replace(/^0+(?=\d)/, '');
  // Anything this long is far beyond every bound the callers check; keep it out of float range.
  if (digits.length > 15) return negative ? -Infinity : Infinity;
  const magnitude = Number(digits);
  return negative ? -magnitude : magnitude;
}

export function priceLine(line: PricingLine): Priced<PricedLine> {
  if (!isAmount(line.basePrice)) return fail('INVALID_PRICE');
  if (
    !Number.isSafeInteger(line.quantity) ||
    line.quantity < MIN_QUANTITY ||
    line.quantity > MAX_QUANTITY
  )
    return fail('INVALID_QUANTITY');
  let unitPrice = line.basePrice;
  // Every delta is checked even once the unit price is past the ceiling: a bad price wins.
  for (const delta of line.modifierDeltas) {
    if (!isAmount(delta)) return fail('INVALID_PRICE');
    unitPrice += delta;
  }
  const lineTotal = unitPrice * line.quantity;
  if (unitPrice > AMOUNT_CEILING || lineTotal > AMOUNT_CEILING) return fail('AMOUNT_TOO_LARGE');
  return ok({ unitPrice, lineTotal });
}

/** The percent discount's rate in basis points, or null when the value is not acceptable. */
export function percentDiscountBps(value: string | number): number | null {
  const bps = scaledWhole(value, 2);
  return bps !== null && isRate(bps) ? bps : null;
}

export function discountOf(subtotal: number, discount: Discount | null): Priced<number> {
  if (!isAmount(subtotal)) return fail('INVALID_PRICE');
  if (!discount) return ok(0);
  if (discount.type === 'amount') {
    const value = scaledWhole(discount.value, 0);
    if (value === null || !isAmount(value)) return fail('INVALID_DISCOUNT');
    return ok(Math.min(value, subtotal));
  }
  if (discount.type === 'percent') {
    const bps = percentDiscountBps(discount.value);
    if (bps === null) return fail('INVALID_DISCOUNT');
    return ok(applyBps(subtotal, bps));
  }
  return fail('INVALID_DISCOUNT');
}

export function compute(
  lines: PricingLine[],
  discount: Discount | null,
  charges: Charges,
): Priced<Totals> {
  const priced: PricedLine[] = [];
  let subtotal = 0;
  for (const line of lines) {
    const result = priceLine(line);
    if (!result.ok) return result;
    priced.push(result.value);
    subtotal += result.value.lineTotal;
  }
  // Checked after every line is priced, so a bad later line is the reported fault.
  if (subtotal > AMOUNT_CEILING) return fail('AMOUNT_TOO_LARGE');

  const discountAmount = discountOf(subtotal, discount);
  if (!discountAmount.ok) return discountAmount;
  if (!isRate(charges.serviceChargeRateBps) || !isRate(charges.taxRateBps))
    return fail('INVALID_RATE');

  const net = subtotal - discountAmount.value;
  const serviceChargeAmount = applyBps(net, charges.serviceChargeRateBps);
  // Tax is levied on what the guest pays before tax, service charge included.
  const taxAmount = applyBps(net + serviceChargeAmount, charges.taxRateBps);
  const total = net + serviceChargeAmount + taxAmount;
  if (total > AMOUNT_CEILING) return fail('AMOUNT_TOO_LARGE');
  return ok({
    lines: priced,
    subtotal,
    discountAmount: discountAmount.value,
    serviceChargeRateBps: charges.serviceChargeRateBps,
    serviceChargeAmount,
    taxRateBps: charges.taxRateBps,
    taxAmount,
    total,
  });
}

export type OutletCharges = {
  service_charge_enabled?: boolean;
  service_charge_rate_bps?: number;
  tax_enabled?: boolean;
  tax_rate_bps?: number;
};

/** The rates an outlet charges: a switched-off charge counts as zero. */
export function outletCharges(outlet: OutletCharges | null | undefined): Charges {
  return {
    serviceChargeRateBps: outlet?.service_charge_enabled
      ? (outlet.service_charge_rate_bps ?? 0)
      : 0,
    taxRateBps: outlet?.tax_enabled ? (outlet.tax_rate_bps ?? 0) : 0,
  };
}
