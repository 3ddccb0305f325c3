// @vitest-environment happy-dom
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, render, type Rendered } from '@/test/render';
import { dateFormatters } from '@/lib/format';
import type { OrderEvent, OrderRound, OrderWithDetails, Payment } from './order-types';

// The receipt and checker parts read the business and outlet from the page.
const pageProps = {
  business: { name: 'Kopi Senja', locale: 'id' },
  outlet: { name: 'Braga', timezone: 'Asia/Jakarta', checker_enabled: true },
};
vi.mock('@inertiajs/react', () => ({
  usePage: () => ({ props: pageProps }),
  router: { on: () => () => {} },
  Link: ({ href, children }: { href: string; children: ReactNode }) => (
    <a href={href}>{children}</a>
  ),
}));

const { OrderPanel } = await import('./order-panel');

const ALL = ['pos.use', 'orders.view', 'orders.updateStatus', 'orders.cancel', 'payments.record'];
const dates = dateFormatters('en', 'Asia/Jakarta');

function round(number: number, status: OrderRound['status']): OrderRound {
  return {
    id: number,
    order_id: 9,
    number,
    status,
    created_by_name: 'Sari',
    created_at: '2027-01-04T03:00:00Z',
  };
}

function payment(status: Payment['status'], amount = 50_000): Payment {
  return {
    id: 1,
    order_id: 9,
    method: 'cash',
    method_detail: null,
    amount,
    amount_received: 100_000,
    change_amount: 50_000,
    reference: null,
    status,
    recorded_by_name: 'Sari',
    paid_at: '2027-01-04T03:10:00Z',
    created_at: '2027-01-04T03:10:00Z',
  };
}

function event(id: number, type: OrderEvent['type'], extra: Partial<OrderEvent> = {}): OrderEvent {
  return {
    id,
    order_id: 9,
    type,
    from_status: null,
    to_status: null,
    round: null,
    actor_name: 'Sari',
    reason: null,
    created_at: '2027-01-04T03:00:00Z',
    ...extra,
  };
}

function order(overrides: Partial<OrderWithDetails> = {}): OrderWithDetails {
  return {
    id: 9,
    outlet_id: 1,
    number: 42,
    business_date: '2027-01-04',
    type: 'dine_in',
    table_number: '7',
    order_source_id: 1,
    source_code: 'walk_in',
    source_name: 'Walk-in',
    source_is_marketplace: false,
    customer_name: null,
    customer_whatsapp: null,
    delivery_ref: null,
    driver_name: null,
    driver_plate: null,
    note: null,
    status: 'new',
    payment_status: 'unpaid',
    subtotal: 50_000,
    discount_type: null,
    discount_value: null,
    discount_amount: 0,
    service_charge_rate_bps: 0,
    service_charge_amount: 0,
    tax_name: null,
    tax_rate_bps: 0,
    tax_amount: 0,
    total: 50_000,
    receipt_token: 'token',
    cancel_reason: null,
    created_by_name: 'Sari',
    created_at: '2027-01-04T03:00:00Z',
    completed_at: null,
    cancelled_at: null,
    paid_at: null,
    items: [],
    rounds: [round(1, 'new')],
    payments: [],
    events: [event(1, 'created', { to_status: 'new', round: 1 })],
    ...overrides,
  };
}

let view: Rendered | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
  document.body.innerHTML = '';
});

function show(
  subject: OrderWithDetails,
  { permissions = ALL, kitchen = true, send = vi.fn() } = {},
) {
  view = render(
    <OrderPanel
      order={subject}
      outlet={{ id: 1, name: 'Braga', kitchen_enabled: kitchen }}
      permissions={permissions}
      dates={dates}
      request={{ busy: null, send }}
    />,
  );
  return view.container;
}

const text = (root: Element, testId: string) =>
  root.querySelector(`[data-testid="${testId}"]`)?.textContent ?? null;
const buttons = (root: Element) =>
  [...root.querySelectorAll('button, a')].map((node) => node.textContent?.trim());

describe('cancelled orders', () => {
  it('a refunded one says the money went back; one never paid says nothing of money', () => {
    const refunded = show(
      order({
        status: 'cancelled',
        payment_status: 'refunded',
        cancel_reason: 'Customer left',
        cancelled_at: '2027-01-04T04:00:00Z',
        payments: [payment('refunded', 61_600)],
      }),
    );
    expect(text(refunded, 'refund-line')).toBe(
      'The Rp 61.600 payment is recorded as returned to the customer.',
    );
    expect(text(refunded, 'cancelled-notice')).toContain('Reason: Customer left');
    expect(text(refunded, 'order-actions')).toBeNull();
    // Nothing to hand out or send to the kitchen any more.
    expect(text(refunded, 'reprint-checker')).toBeNull();
    expect(buttons(refunded)).not.toContain('Print receipt');
    view?.unmount();

    const unpaid = show(order({ status: 'cancelled', payment_status: 'unpaid' }));
    expect(text(unpaid, 'refund-line')).toBeNull();
    expect(text(unpaid, 'payment-block')).toBeNull();
    expect(unpaid.textContent).toContain('No payment has been recorded for this order.');
  });
});

describe('actions', () => {
  it.each([
    { name: 'a new order', subject: order(), label: 'Start preparing' },
    {
      name: 'the earliest unfinished round of several',
      subject: order({
        status: 'preparing',
        rounds: [round(1, 'completed'), round(2, 'preparing'), round(3, 'new')],
      }),
      label: 'Mark ready · Addition 1',
    },
    {
      name: 'a ready order',
      subject: order({ status: 'ready', rounds: [round(1, 'ready')] }),
      label: 'Complete',
    },
    {
      name: 'a completed order',
      subject: order({ status: 'completed', rounds: [round(1, 'completed')] }),
      label: null,
    },
    { name: 'a cancelled order', subject: order({ status: 'cancelled' }), label: null },
  ])('the step button of $name reads $label', ({ subject, label }) => {
    const root = show(subject);
    expect(text(root, 'step-button')).toBe(label);
  });

  it('moves the current round from the status it showed', () => {
    const send = vi.fn();
    const root = show(order({ status: 'new', rounds: [round(1, 'completed'), round(2, 'new')] }), {
      send,
    });
    click(root.querySelector('[data-testid="step-button"]'));
    expect(send).toHaveBeenCalledWith(
      'step',
      'put',
      '/orders/9/status',
      { to: 'preparing', expected_status: 'new', round: 2 },
      expect.anything(),
    );
  });

  it.each([
    [true, false],
    [false, true],
  ])('a completed order with kitchen %s offers Cancel order: %s', (kitchen, offered) => {
    const root = show(
      order({ status: 'completed', payment_status: 'paid', rounds: [round(1, 'completed')] }),
      { kitchen },
    );
    expect(buttons(root).includes('Cancel order')).toBe(offered);
  });

  it('offers only what the role may do', () => {
    const all = show(order());
    expect(buttons(all)).toEqual(
      expect.arrayContaining(['Start preparing', 'Take payment', 'Add items', 'Cancel order']),
    );
    expect(all.querySelector('a[href="/pos?tambah=9"]')).not.toBeNull();
    expect(buttons(all)).toEqual(expect.arrayContaining(['Reprint checker', 'Print receipt']));
    view?.unmount();

    const viewer = show(order(), { permissions: ['orders.view'] });
    expect(text(viewer, 'order-actions')).toBeNull();
    expect(buttons(viewer).includes('Add')).toBe(false);
  });

  it('a paid order can no longer take payment or items', () => {
    const root = show(order({ payment_status: 'paid', payments: [payment('succeeded')] }));
    expect(buttons(root)).not.toContain('Take payment');
    expect(buttons(root)).not.toContain('Add items');
    expect(text(root, 'payment-block')).toContain('Cash received');
  });
});

describe('details', () => {
  it('shows only the totals above zero, the discount with its percent', () => {
    const root = show(
      order({
        subtotal: 100_000,
        discount_type: 'percent',
        discount_value: '12.50',
        discount_amount: 12_500,
        tax_name: 'PB1',
        tax_rate_bps: 1000,
        tax_amount: 8_750,
        total: 96_250,
      }),
    );
    const rows = [...root.querySelectorAll('[data-testid="totals"] > div')].map((node) => [
      node.querySelector('dt')?.textContent,
      node.querySelector('dd')?.textContent,
    ]);
    expect(rows).toEqual([
      ['Subtotal', 'Rp 100.000'],
      ['Discount (12.5%)', '-Rp 12.500'],
      ['PB1 (10%)', 'Rp 8.750'],
      ['Total', 'Rp 96.250'],
    ]);
  });

  it('tells the history with the round and colours the dots by kind', () => {
    const root = show(
      order({
        rounds: [round(1, 'ready'), round(2, 'new')],
        events: [
          event(1, 'created', { to_status: 'new', round: 1 }),
          event(2, 'items_added', { round: 2 }),
          event(3, 'status_changed', { from_status: 'preparing', to_status: 'ready', round: 1 }),
          event(4, 'payment_recorded'),
          event(5, 'cancelled', { reason: 'Duplicate order' }),
        ],
      }),
    );
    const entries = [...root.querySelectorAll('[data-testid="history"] li')].map((node) => [
      node.querySelector('[data-dot]')?.className.match(/bg-(\w+)-/)?.[1],
      node.querySelector('p')?.textContent,
    ]);
    expect(entries).toEqual([
      ['blue', 'Order created'],
      ['blue', 'Addition 1 sent to the kitchen'],
      ['slate', 'Status changed to Ready · Original order'],
      ['emerald', 'Payment received'],
      ['red', 'Order cancelled'],
    ]);
    expect(text(root, 'history')).toContain('Duplicate order');
    // Several rounds: grouped, each with its own status.
    expect(root.querySelectorAll('[data-testid="round"]').length).toBe(2);
  });
});
