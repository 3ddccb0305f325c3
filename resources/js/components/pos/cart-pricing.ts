// The cart against the current menu: which lines still fit, what each costs, and the totals the
// register shows and sends as `expected_total`.

import type {
  MenuGroup,
  MenuItem,
  MenuOption,
  MenuVariant,
  OrderRecord,
} from '@/components/pos/menu-types';
import { compute, type Charges, type Discount, type Totals } from '@/lib/pricing';
import type { CartDiscount, CartLine } from '@/stores/cart-store';

export type LineProblem = 'unavailable' | 'soldOut' | 'changed' | null;

export type PricedCartLine = {
  line: CartLine;
  item: MenuItem | null;
  variant: MenuVariant | null;
  options: MenuOption[];
  unitPrice: number;
  lineTotal: number;
  problem: LineProblem;
};

/** Whether the chosen options still fit the item's variants and groups. */
function optionsChanged(item: MenuItem, line: CartLine): boolean {
  const variants = item.variants ?? [];
  if (variants.length > 0 && !variants.some((variant) => variant.id === line.variantId))
    return true;
  if (variants.length === 0 && line.variantId !== null) return true;
  const groups = item.modifier_groups ?? [];
  const chosen = new Set(line.modifierOptionIds);
  const known = new Set(groups.flatMap((group) => group.options.map((option) => option.id)));
  if ([...chosen].some((id) => !known.has(id))) return true;
  return groups.some((group) => {
    const count = group.options.filter((option) => chosen.has(option.id)).length;
    return count < group.min_select || count > group.max_select;
  });
}

export function lineProblem(item: MenuItem | undefined, line: CartLine): LineProblem {
  if (!item) return 'unavailable';
  if (item.sold_out) return 'soldOut';
  if (optionsChanged(item, line)) return 'changed';
  return null;
}

export function priceCartLines(lines: CartLine[], items: MenuItem[]): PricedCartLine[] {
  const byId = new Map(items.map((item) => [item.id, item]));
  return lines.map((line) => {
    const item = byId.get(line.itemId);
    const problem = lineProblem(item, line);
    const variant = item?.variants?.find((candidate) => candidate.id === line.variantId) ?? null;
    const chosen = new Set(line.modifierOptionIds);
    const options = (item?.modifier_groups ?? []).flatMap((group: MenuGroup) =>
      group.options.filter((option) => chosen.has(option.id)),
    );
    const base = variant ? variant.price : (item?.price ?? 0);
    const unitPrice = base + options.reduce((sum, option) => sum + option.price_delta, 0);
    return {
      line,
      item: item ?? null,
      variant,
      options,
      unitPrice,
      lineTotal: unitPrice * line.quantity,
      problem,
    };
  });
}

const toPricing = (priced: PricedCartLine) => ({
  basePrice: priced.variant ? priced.variant.price : (priced.item?.price ?? 0),
  modifierDeltas: priced.options.map((option) => option.price_delta),
  quantity: priced.line.quantity,
});

/** The sent form of the cart's discount: the server reads the value as exact decimal text. */
export function discountForServer(discount: CartDiscount | null): Discount | null {
  return discount ? { type: discount.type, value: String(discount.value) } : null;
}

/** Totals of the lines without problems; an unacceptable discount is left out, not fatal. */
export function previewNewOrder(
  priced: PricedCartLine[],
  discount: CartDiscount | null,
  charges: Charges,
): Totals | null {
  const lines = priced.filter((line) => line.problem === null).map(toPricing);
  const withDiscount = compute(lines, discountForServer(discount), charges);
  if (withDiscount.ok) return withDiscount.value;
  if (withDiscount.error !== 'INVALID_DISCOUNT') return null;
  const without = compute(lines, null, charges);
  return without.ok ? without.value : null;
}

export type RoundPreview = { billSoFar: number; added: number; totals: Totals | null };

/** A further round: the bill's own items, discount and rates, plus the new lines. */
export function previewRound(priced: PricedCartLine[], bill: OrderRecord): RoundPreview {
  const fresh = priced.filter((line) => line.problem === null);
  const existing = (bill.items ?? []).map((item) => ({
    basePrice: item.unit_price,
    modifierDeltas: [],
    quantity: item.quantity,
  }));
  const discount =
    bill.discount_type && bill.discount_value !== null && bill.discount_value !== undefined
      ? { type: bill.discount_type, value: bill.discount_value }
      : null;
  const result = compute([...existing, ...fresh.map(toPricing)], discount, {
    serviceChargeRateBps: bill.service_charge_rate_bps > 0 ? bill.service_charge_rate_bps : 0,
    taxRateBps: bill.tax_rate_bps > 0 ? bill.tax_rate_bps : 0,
  });
  return {
    billSoFar: bill.total,
    added: fresh.reduce((sum, line) => sum + line.lineTotal, 0),
    totals: result.ok ? result.value : null,
  };
}

/** The request's `items`: one element per line, in cart order. */
export function linesForServer(lines: CartLine[]) {
  return lines.map((line) => ({
    item_id: line.itemId,
    variant_id: line.variantId,
    modifier_option_ids: line.modifierOptionIds,
    quantity: line.quantity,
    note: line.note ?? '',
  }));
}
