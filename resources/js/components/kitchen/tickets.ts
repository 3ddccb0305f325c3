// The kitchen works in rounds, not orders: every round still in the kitchen is one ticket.
// Plain functions over the page's `orders` prop, so the optimistic move and the reload that
// confirms it derive the screen the same way.

export const KITCHEN_STATUSES = ['new', 'preparing', 'ready'] as const;
export type KitchenStatus = (typeof KITCHEN_STATUSES)[number];
export type RoundStatus = KitchenStatus | 'completed';
export type StatusFilter = 'all' | KitchenStatus;

export type KitchenModifier = {
  option_id?: number | null;
  group_name: string;
  option_name: string;
  price_delta?: number;
};

export type KitchenItem = {
  id: number;
  round: number;
  item_name: string;
  variant_name?: string | null;
  quantity: number;
  note?: string | null;
  modifiers?: KitchenModifier[] | null;
};

export type KitchenRound = {
  id?: number;
  number: number;
  status: RoundStatus;
  created_by_name?: string;
  created_at: string;
};

export type KitchenOrder = {
  id: number;
  number: number;
  type: string;
  table_number?: string | null;
  source_code?: string | null;
  source_name: string;
  customer_name?: string | null;
  delivery_ref?: string | null;
  driver_name?: string | null;
  driver_plate?: string | null;
  note?: string | null;
  status: string;
  payment_status: string;
  created_at: string;
  rounds: KitchenRound[];
  items: KitchenItem[];
};

export type Ticket = {
  key: string;
  order: KitchenOrder;
  round: KitchenRound;
  items: KitchenItem[];
  status: KitchenStatus;
};

const flow: RoundStatus[] = ['new', 'preparing', 'ready', 'completed'];

export function isKitchenStatus(status: unknown): status is KitchenStatus {
  return (KITCHEN_STATUSES as readonly unknown[]).includes(status);
}

export function ticketKey(orderId: number, round: number): string {
  return `${orderId}:${round}`;
}

/** The element id of a ticket, for scrolling to it from an alert. */
export function ticketElementId(key: string): string {
  return `kitchen-ticket-${key.replace(':', '-')}`;
}

export function nextStatus(status: RoundStatus): RoundStatus | null {
  const index = flow.indexOf(status);
  return index >= 0 && index < flow.length - 1 ? flow[index + 1]! : null;
}

/** One step back; a completed round never comes back to the kitchen. */
export function previousStatus(status: RoundStatus): RoundStatus | null {
  const index = flow.indexOf(status);
  return index > 0 && index < flow.length - 1 ? flow[index - 1]! : null;
}

/** The kitchen only moves a round one step, forward or back. */
export function canMove(from: RoundStatus, to: RoundStatus): boolean {
  return to === nextStatus(from) || to === previousStatus(from);
}

export function deriveTickets(orders: readonly KitchenOrder[] | null | undefined): Ticket[] {
  const tickets: Ticket[] = [];
  for (const order of orders ?? []) {
    for (const round of order.rounds ?? []) {
      if (!isKitchenStatus(round.status)) continue;
      tickets.push({
        key: ticketKey(order.id, round.number),
        order,
        round,
        items: (order.items ?? []).filter((item) => item.round === round.number),
        status: round.status,
      });
    }
  }
  // The timestamps share one text form, so text order is time order.
  return tickets.sort((a, b) => {
    if (a.round.created_at !== b.round.created_at)
      return a.round.created_at < b.round.created_at ? -1 : 1;
    return a.order.id - b.order.id;
  });
}

export function groupTickets(tickets: readonly Ticket[]): Record<KitchenStatus, Ticket[]> {
  const lanes: Record<KitchenStatus, Ticket[]> = { new: [], preparing: [], ready: [] };
  for (const ticket of tickets) lanes[ticket.status].push(ticket);
  return lanes;
}

export function filterTickets(tickets: readonly Ticket[], filter: StatusFilter): Ticket[] {
  return filter === 'all' ? [...tickets] : tickets.filter((ticket) => ticket.status === filter);
}

/** The order's status as the server derives it from its rounds: the least advanced one. */
export function orderStatusOf(rounds: readonly KitchenRound[]): RoundStatus {
  let least: RoundStatus = 'completed';
  for (const round of rounds) {
    if (flow.indexOf(round.status) < flow.indexOf(least)) least = round.status;
  }
  return least;
}

/**
 * The orders as they will be once the round has moved: shown at once, before the server has
 * answered. An order with nothing left to do leaves the kitchen.
 */
export function applyMove(
  orders: readonly KitchenOrder[],
  orderId: number,
  roundNumber: number,
  to: RoundStatus,
): KitchenOrder[] {
  const result: KitchenOrder[] = [];
  for (const order of orders) {
    if (order.id !== orderId) {
      result.push(order);
      continue;
    }
    const rounds = order.rounds.map((round) =>
      round.number === roundNumber ? { ...round, status: to } : round,
    );
    const status = orderStatusOf(rounds);
    if (status === 'completed') continue;
    result.push({ ...order, rounds, status });
  }
  return result;
}

export type ElapsedTone = 'neutral' | 'amber' | 'red';

export const AMBER_AFTER_MS = 600_000;
export const RED_AFTER_MS = 1_200_000;

export function elapsedTone(milliseconds: number): ElapsedTone {
  if (milliseconds >= RED_AFTER_MS) return 'red';
  if (milliseconds >= AMBER_AFTER_MS) return 'amber';
  return 'neutral';
}

export function elapsedSince(createdAt: string, now: number): number {
  const start = Date.parse(createdAt);
  return Number.isNaN(start) ? 0 : now - start;
}

export function countByStatus(tickets: readonly Ticket[]): Record<StatusFilter, number> {
  const counts: Record<StatusFilter, number> = {
    all: tickets.length,
    new: 0,
    preparing: 0,
    ready: 0,
  };
  for (const ticket of tickets) counts[ticket.status] += 1;
  return counts;
}
