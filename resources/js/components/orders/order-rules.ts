// The order state rules the orders screen decides its offers by. They mirror the server's
// lifecycle rules, which refuse anything these let through by mistake.

import { normalizeSearch } from '@/lib/format';
import type {
  Order,
  OrderRound,
  OrderStatus,
  Payment,
  RoundStatus,
} from '@/components/orders/order-types';

const FLOW: RoundStatus[] = ['new', 'preparing', 'ready', 'completed'];

export function isActive(status: OrderStatus): boolean {
  return status === 'new' || status === 'preparing' || status === 'ready';
}

export function nextStatus(status: OrderStatus): RoundStatus | null {
  const rank = FLOW.indexOf(status as RoundStatus);
  return rank >= 0 && rank < FLOW.length - 1 ? FLOW[rank + 1]! : null;
}

export function previousStatus(status: OrderStatus): RoundStatus | null {
  if (status === 'completed') return null;
  const rank = FLOW.indexOf(status as RoundStatus);
  return rank > 0 ? FLOW[rank - 1]! : null;
}

/** The round the step button moves: the lowest-numbered one not yet completed. */
export function currentRound(rounds: readonly OrderRound[]): OrderRound | null {
  let found: OrderRound | null = null;
  for (const round of rounds) {
    if (round.status === 'completed') continue;
    if (!found || round.number < found.number) found = round;
  }
  return found;
}

export function canAddItems(order: Pick<Order, 'status' | 'payment_status'>): boolean {
  return order.status !== 'cancelled' && order.payment_status === 'unpaid';
}

/** Without a kitchen an order is completed as soon as it is placed, so it must stay cancellable. */
export function canBeCancelled(
  order: Pick<Order, 'status'>,
  outlet: { kitchen_enabled?: boolean } | null | undefined,
): boolean {
  if (order.status === 'cancelled') return false;
  if (order.status === 'completed') return outlet?.kitchen_enabled === false;
  return true;
}

export function isCompletedUnpaid(order: Pick<Order, 'status' | 'payment_status'>): boolean {
  return order.status === 'completed' && order.payment_status === 'unpaid';
}

export function paidAmount(payments: readonly Payment[] | undefined): number {
  return (payments ?? [])
    .filter((payment) => payment.status === 'succeeded')
    .reduce((sum, payment) => sum + payment.amount, 0);
}

export function outstanding(order: Pick<Order, 'total' | 'payments'>): number {
  return Math.max(0, order.total - paidAmount(order.payments));
}

/** The payment the details show: the last one that was settled, refunded or not. */
export function lastSettledPayment(payments: readonly Payment[] | undefined): Payment | null {
  const settled = (payments ?? []).filter(
    (payment) => payment.status === 'succeeded' || payment.status === 'refunded',
  );
  return settled.at(-1) ?? null;
}

// --- search and filters

export const FILTERS = ['all', 'active', 'unpaid', 'completed', 'cancelled'] as const;
export type OrderFilter = (typeof FILTERS)[number];

/** The `filter` address parameter; anything unknown shows everything. */
export function parseFilter(value: string | null | undefined): OrderFilter {
  return (FILTERS as readonly string[]).includes(value ?? '') ? (value as OrderFilter) : 'all';
}

type Searchable = Pick<Order, 'number' | 'customer_name' | 'table_number' | 'delivery_ref'>;

/** Delivery codes are long and share fragments, so short queries would match most of them. */
export const DELIVERY_CODE_MIN_QUERY = 3;

export function matchesSearch(order: Searchable, query: string): boolean {
  const needle = normalizeSearch(query);
  if (needle === '') return true;
  const number = needle.startsWith('#') ? needle.slice(1).trim() : needle;
  if (number !== '' && number === String(order.number)) return true;
  if (order.customer_name && normalizeSearch(order.customer_name).includes(needle)) return true;
  if (order.table_number && normalizeSearch(order.table_number) === needle) return true;
  return (
    needle.length >= DELIVERY_CODE_MIN_QUERY &&
    !!order.delivery_ref &&
    normalizeSearch(order.delivery_ref).includes(needle)
  );
}

export function matchesFilter(
  order: Pick<Order, 'status' | 'payment_status'>,
  filter: OrderFilter,
): boolean {
  switch (filter) {
    case 'active':
      return isActive(order.status);
    case 'unpaid':
      return order.payment_status === 'unpaid' && order.status !== 'cancelled';
    case 'completed':
      return order.status === 'completed';
    case 'cancelled':
      return order.status === 'cancelled';
    default:
      return true;
  }
}

export function filterCounts(
  orders: readonly Pick<Order, 'status' | 'payment_status'>[],
): Record<OrderFilter, number> {
  const counts = { all: 0, active: 0, unpaid: 0, completed: 0, cancelled: 0 };
  for (const order of orders) {
    for (const filter of FILTERS) if (matchesFilter(order, filter)) counts[filter] += 1;
  }
  return counts;
}
