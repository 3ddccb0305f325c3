import { describe, expect, it } from 'vitest';
import {
  applyMove,
  canMove,
  countByStatus,
  deriveTickets,
  elapsedTone,
  groupTickets,
  type KitchenOrder,
  type KitchenRound,
  ticketElementId,
} from './tickets';

function order(
  id: number,
  rounds: [number, KitchenRound['status'], string][],
  extra: Partial<KitchenOrder> = {},
): KitchenOrder {
  return {
    id,
    number: 100 + id,
    type: 'takeaway',
    source_code: 'walk_in',
    source_name: 'Walk-in',
    status: 'new',
    payment_status: 'unpaid',
    created_at: rounds[0]?.[2] ?? '',
    rounds: rounds.map(([number, status, created_at]) => ({ number, status, created_at })),
    items: rounds.map(([number], index) => ({
      id: id * 10 + index,
      round: number,
      item_name: `Item ${number}`,
      quantity: 1,
    })),
    ...extra,
  };
}

describe('tickets', () => {
  it('makes one ticket per round still in the kitchen, in creation order', () => {
    const orders = [
      order(7, [
        [1, 'completed', '2025-01-02T03:00:00+00:00'],
        [2, 'new', '2025-01-02T03:20:00+00:00'],
      ]),
      order(5, [[1, 'ready', '2025-01-02T03:10:00+00:00']]),
      // Same moment as order 5's round: the order id breaks the tie.
      order(3, [[1, 'preparing', '2025-01-02T03:10:00+00:00']]),
    ];
    const tickets = deriveTickets(orders);
    expect(tickets.map((ticket) => ticket.key)).toEqual(['3:1', '5:1', '7:2']);
    expect(tickets[2]!.items.map((item) => item.item_name)).toEqual(['Item 2']);
    expect(groupTickets(tickets)).toMatchObject({
      new: [{ key: '7:2' }],
      preparing: [{ key: '3:1' }],
      ready: [{ key: '5:1' }],
    });
    expect(countByStatus(tickets)).toEqual({ all: 3, new: 1, preparing: 1, ready: 1 });
    expect(ticketElementId('7:2')).toBe('kitchen-ticket-7-2');
  });

  it('tolerates a screen without orders', () => {
    expect(deriveTickets(undefined)).toEqual([]);
  });

  it.each([
    ['new', 'preparing', true],
    ['preparing', 'new', true],
    ['preparing', 'ready', true],
    ['ready', 'completed', true],
    ['ready', 'preparing', true],
    ['new', 'ready', false],
    ['new', 'completed', false],
    ['ready', 'new', false],
    ['completed', 'ready', false],
    ['new', 'new', false],
  ] as const)('moves %s to %s: %s', (from, to, allowed) => {
    expect(canMove(from, to)).toBe(allowed);
  });
});

describe('optimistic move', () => {
  const twoRounds = order(1, [
    [1, 'ready', '2025-01-02T03:00:00+00:00'],
    [2, 'new', '2025-01-02T03:05:00+00:00'],
  ]);
  const other = order(2, [[1, 'new', '2025-01-02T03:01:00+00:00']]);

  it('completing one round keeps the order with its other round', () => {
    const moved = applyMove([twoRounds, other], 1, 1, 'completed');
    expect(moved).toHaveLength(2);
    expect(moved[0]!.status).toBe('new');
    expect(deriveTickets(moved).map((ticket) => ticket.key)).toEqual(['2:1', '1:2']);
  });

  it('takes the least advanced round as the order status', () => {
    const moved = applyMove([twoRounds], 1, 2, 'preparing');
    expect(moved[0]!.rounds.map((round) => round.status)).toEqual(['ready', 'preparing']);
    expect(moved[0]!.status).toBe('preparing');
  });

  it('drops an order whose last round is done, and leaves the others as they were', () => {
    const single = order(3, [[1, 'ready', '2025-01-02T03:00:00+00:00']]);
    const before = [single, other];
    const moved = applyMove(before, 3, 1, 'completed');
    expect(moved).toEqual([other]);
    expect(moved[0]).toBe(other);
    expect(single.rounds[0]!.status).toBe('ready');
  });
});

describe('elapsed colour', () => {
  it.each([
    [0, 'neutral'],
    [9 * 60_000 + 59_000, 'neutral'],
    [10 * 60_000, 'amber'],
    [19 * 60_000 + 59_999, 'amber'],
    [20 * 60_000, 'red'],
  ] as const)('%i ms is %s', (ms, tone) => {
    expect(elapsedTone(ms)).toBe(tone);
  });
});
