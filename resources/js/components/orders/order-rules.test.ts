import { describe, expect, it } from 'vitest';
import {
  canBeCancelled,
  currentRound,
  filterCounts,
  matchesSearch,
  outstanding,
  parseFilter,
} from './order-rules';
import type { Order, OrderRound, Payment } from './order-types';

type Searchable = Pick<Order, 'number' | 'customer_name' | 'table_number' | 'delivery_ref'>;

const order42: Searchable = {
  number: 42,
  customer_name: 'Ibu Réni',
  table_number: 'A7',
  delivery_ref: 'GF-ABC123',
};

describe('search', () => {
  it.each([
    ['', true],
    ['   ', true],
    ['42', true],
    ['#42', true],
    ['# 42', true],
    ['4', false],
    ['420', false],
    ['#4', false],
    // the customer name, without accents and case
    ['reni', true],
    ['IBU', true],
    // the table must be equal, not contained
    ['a7', true],
    ['a', false],
    // delivery codes only from three characters on
    ['gf', false],
    ['gf-', true],
    ['abc', true],
    ['ab', false],
    ['xyz', false],
  ])('%j matches order 42: %s', (query, expected) => {
    expect(matchesSearch(order42, query)).toBe(expected);
  });

  it('does not fail on orders without customer, table or code', () => {
    const bare: Searchable = {
      number: 7,
      customer_name: null,
      table_number: null,
      delivery_ref: null,
    };
    expect(matchesSearch(bare, 'abc')).toBe(false);
    expect(matchesSearch(bare, '#7')).toBe(true);
  });
});

describe('filter chips', () => {
  type Row = Pick<Order, 'status' | 'payment_status'>;
  const day: Row[] = [
    { status: 'new', payment_status: 'unpaid' },
    { status: 'preparing', payment_status: 'paid' },
    { status: 'ready', payment_status: 'unpaid' },
    { status: 'completed', payment_status: 'unpaid' },
    { status: 'completed', payment_status: 'paid' },
    // cancelled before anything was paid: not something left to collect
    { status: 'cancelled', payment_status: 'unpaid' },
    { status: 'cancelled', payment_status: 'refunded' },
  ];

  it('counts each chip over the searched orders', () => {
    expect(filterCounts(day)).toEqual({
      all: 7,
      active: 3,
      unpaid: 3,
      completed: 2,
      cancelled: 2,
    });
    expect(filterCounts([])).toEqual({ all: 0, active: 0, unpaid: 0, completed: 0, cancelled: 0 });
  });

  it.each([
    ['active', 'active'],
    ['unpaid', 'unpaid'],
    ['completed', 'completed'],
    ['cancelled', 'cancelled'],
    ['all', 'all'],
    ['weird', 'all'],
    ['', 'all'],
    [null, 'all'],
    ['Active', 'all'],
  ])('the address parameter %j shows %s', (value, expected) => {
    expect(parseFilter(value)).toBe(expected);
  });
});

describe('order state', () => {
  const round = (number: number, status: OrderRound['status']): OrderRound => ({
    id: number,
    order_id: 1,
    number,
    status,
    created_by_name: 'Sari',
    created_at: '2027-01-04T03:00:00Z',
  });

  it.each([
    [[round(1, 'completed'), round(2, 'new'), round(3, 'ready')], 2],
    [[round(2, 'preparing'), round(1, 'ready')], 1],
    [[round(1, 'completed'), round(2, 'completed')], null],
  ])('the current round of %j is %s', (rounds, expected) => {
    expect(currentRound(rounds)?.number ?? null).toBe(expected);
  });

  it.each([
    ['completed', false, true],
    ['completed', true, false],
    ['ready', true, true],
    ['new', false, true],
    ['cancelled', false, false],
  ] as const)('a %s order with kitchen %s can be cancelled: %s', (status, kitchen, expected) => {
    expect(canBeCancelled({ status }, { kitchen_enabled: kitchen })).toBe(expected);
  });

  it('owes the total less what succeeded, never below zero', () => {
    const pay = (amount: number, status: Payment['status']) => ({ amount, status }) as Payment;
    expect(outstanding({ total: 50_000, payments: [pay(20_000, 'succeeded')] })).toBe(30_000);
    expect(outstanding({ total: 50_000, payments: [pay(50_000, 'refunded')] })).toBe(50_000);
    expect(outstanding({ total: 50_000, payments: [pay(60_000, 'succeeded')] })).toBe(0);
  });
});
