// Random carts priced by the server's pricing (the oracle program) and by the client's mirror
// must agree on every figure and every refusal code, or the POS would send totals the server
// refuses. Carts cover items with modifier deltas, quantities at and past their limits, amount
// and percent discounts written every way a client might, service charge and tax on and off, and
// rounds added later to a priced order. BILUMO_PRICING_CARTS (default 3000) and BILUMO_SEED
// choose the run; BILUMO_PRICING_ORACLE names the oracle program.
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { compute, type Discount, type PricingLine, type Totals } from '@/lib/pricing';

const oracle = process.env.BILUMO_PRICING_ORACLE ?? 'build/pricing_oracle';
const carts = Number(process.env.BILUMO_PRICING_CARTS ?? 3000);
const seed = Number(process.env.BILUMO_SEED ?? 24);
const batch = 20_000;

type Cart = {
  lines: PricingLine[];
  discount: Discount | null;
  serviceChargeRateBps: number;
  taxRateBps: number;
};
type Outcome =
  | { error: string }
  | {
      lines: { unit_price: number; line_total: number }[];
      subtotal: number;
      discount_amount: number;
      service_charge_amount: number;
      tax_amount: number;
      total: number;
    };

function random(start: number) {
  let state = start >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (low: number, high: number) => low + Math.floor(next() * (high - low + 1));
  const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)];
  return { next, int, pick };
}

const CEILING = 10_000_000_000;

function cartFrom(draw: ReturnType<typeof random>): Cart {
  // Mostly shop-sized prices, sometimes figures at and around the bounds.
  const amount = () =>
    draw.next() < 0.97
      ? draw.int(0, 200) * 500
      : draw.pick([0, 1, CEILING, CEILING - 1, CEILING + 1, -1, 3_333_333_333, 9_999_999_999]);
  const lines: PricingLine[] = [];
  for (let i = draw.int(draw.next() < 0.02 ? 0 : 1, 6); i > 0; i--) {
    const deltas: number[] = [];
    for (let d = draw.int(0, 3); d > 0; d--)
      deltas.push(draw.next() < 0.9 ? draw.int(0, 20) * 1000 : amount());
    const quantity = draw.next() < 0.98 ? draw.int(1, 12) : draw.pick([0, 1, 999, 1000, -3]);
    lines.push({ basePrice: amount(), modifierDeltas: deltas, quantity });
  }
  const discountValues = {
    amount: [
      '0',
      '5000',
      '5000.00',
      '5000.5',
      '20000',
      '1000000',
      '-1',
      '+5000',
      '1e3',
      '',
      ' 5',
      '10000000001',
    ],
    percent: [
      '0',
      '10',
      '12.5',
      '12.50',
      '12.345',
      '33.33',
      '100',
      '100.00',
      '100.01',
      '.5',
      '5.',
      '-1',
      'abc',
      '0.01',
    ],
  };
  let discount: Discount | null = null;
  const kind = draw.next();
  if (kind < 0.3)
    discount = {
      type: 'amount',
      value:
        draw.next() < 0.75 ? String(draw.int(0, 300) * 1000) : draw.pick(discountValues.amount),
    };
  else if (kind < 0.6)
    discount = {
      type: 'percent',
      value:
        draw.next() < 0.75 ? String(draw.int(0, 10000) / 100) : draw.pick(discountValues.percent),
    };
  else if (kind < 0.62) discount = { type: draw.pick(['free', 'Percent', '']), value: '10' };
  const rate = () =>
    draw.next() < 0.4
      ? 0
      : draw.next() < 0.95
        ? draw.pick([500, 1000, 1100, 250, 1])
        : draw.pick([10_000, 10_001, -1]);
  return { lines, discount, serviceChargeRateBps: rate(), taxRateBps: rate() };
}

// A round added to a priced order: its lines at their stored unit prices, then the new ones,
// with the order's discount and rates.
function laterRound(cart: Cart, priced: Totals, draw: ReturnType<typeof random>): Cart {
  const existing = priced.lines.map((line, i) => ({
    basePrice: line.unitPrice,
    modifierDeltas: [],
    quantity: cart.lines[i].quantity,
  }));
  return { ...cart, lines: [...existing, ...cartFrom(draw).lines] };
}

function mirror(cart: Cart): Outcome {
  const result = compute(cart.lines, cart.discount, {
    serviceChargeRateBps: cart.serviceChargeRateBps,
    taxRateBps: cart.taxRateBps,
  });
  if (!result.ok) return { error: result.error };
  const t = result.value;
  return {
    lines: t.lines.map((line) => ({ unit_price: line.unitPrice, line_total: line.lineTotal })),
    subtotal: t.subtotal,
    discount_amount: t.discountAmount,
    service_charge_amount: t.serviceChargeAmount,
    tax_amount: t.taxAmount,
    total: t.total,
  };
}

function server(list: Cart[]): Outcome[] {
  const input = JSON.stringify(
    list.map((cart) => ({
      lines: cart.lines.map((line) => ({
        base_price: line.basePrice,
        modifier_deltas: line.modifierDeltas,
        quantity: line.quantity,
      })),
      discount: cart.discount,
      service_charge_rate_bps: cart.serviceChargeRateBps,
      tax_rate_bps: cart.taxRateBps,
    })),
  );
  return JSON.parse(execFileSync(oracle, [], { input, encoding: 'utf8', maxBuffer: 1 << 30 }));
}

describe('pricing: server and client mirror', () => {
  it(`agree on ${carts} random carts`, () => {
    const draw = random(seed);
    let compared = 0;
    let refused = 0;
    let later = 0;
    while (compared < carts) {
      const list: Cart[] = [];
      while (list.length < Math.min(batch, carts - compared)) {
        const cart = cartFrom(draw);
        list.push(cart);
        const first = compute(cart.lines, cart.discount, cart);
        if (first.ok && draw.next() < 0.3 && list.length < batch) {
          list.push(laterRound(cart, first.value, draw));
          later++;
        }
      }
      const expected = server(list);
      expect(expected).toHaveLength(list.length);
      list.forEach((cart, i) => {
        const mine = mirror(cart);
        if ('error' in mine) refused++;
        if (JSON.stringify(mine) !== JSON.stringify(expected[i])) {
          expect({ cart, client: mine }).toEqual({ cart, client: expected[i] });
        }
      });
      compared += list.length;
    }
    console.log(
      `pricing: seed ${seed}, ${compared} carts (${later} later rounds, ${refused} refused) agree`,
    );
  });
});
