// @vitest-environment happy-dom
import { act, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { I18nextProvider } from 'react-i18next';
import { describe, expect, it } from 'vitest';
import { AlertStack } from '@/components/kitchen/alert-stack';
import type { KitchenAlert } from '@/components/kitchen/alerts';
import { Board } from '@/components/kitchen/board';
import { deriveTickets, type KitchenOrder } from '@/components/kitchen/tickets';
import { createI18n } from '@/lib/i18n';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const english = createI18n('en');
const indonesian = createI18n('id');

// The screen's own texts, as the kitchen must read them in English.
const texts: [string, string, Record<string, unknown>?][] = [
  ['actions.start', 'Start'],
  ['actions.ready', 'Ready'],
  ['actions.done', 'Done / Picked up'],
  ['actions.undoTitle', 'Undo: move back to New', { status: 'New' }],
  ['filter.all', 'All'],
  ['empty.new', 'No new orders'],
  ['empty.preparing', 'Nothing in preparation'],
  ['empty.ready', 'No orders ready yet'],
  ['empty.allTitle', 'No orders yet'],
  ['empty.allText', 'New orders will appear here automatically.'],
  ['dropHere', 'Drop here'],
  ['ticket.added', 'Added'],
  ['ticket.justIn', 'Just in'],
  ['ticket.unpaid', 'Unpaid'],
  ['ticket.note', 'Note:'],
  ['toast.completed', 'Order #12 completed', { number: 12 }],
  ['alerts.newOrder', 'New order #12', { number: 12 }],
  ['alerts.moreItems', 'More items for #12', { number: 12 }],
  ['alerts.show', 'Show'],
  ['alerts.cancelled', 'Order #12 cancelled: out of rice', { number: 12, reason: 'out of rice' }],
  ['alerts.cancelledNoReason', 'Order #12 cancelled', { number: 12 }],
  ['alerts.stopPreparing', 'Stop preparing this order.'],
  ['alerts.ok', 'OK'],
  ['sound.turnOn', 'Turn on sound'],
  ['sound.mute', 'Mute alert sound'],
  ['sound.unmute', 'Unmute alert sound'],
  ['fullscreen.enter', 'Full screen'],
  ['fullscreen.exit', 'Exit full screen'],
  ['fullscreen.unavailable', "Full screen isn't available in this browser."],
  ['off.title', "This outlet doesn't use the kitchen screen"],
  [
    'off.text',
    "Orders at Pusat are done as soon as they're placed, with no kitchen tickets. Turn on the kitchen screen in the outlet settings if the kitchen needs to track orders.",
    { outlet: 'Pusat' },
  ],
  ['off.settings', 'Open outlet settings'],
];

const order = (id: number, status: string, round: number, extra: Partial<KitchenOrder> = {}) =>
  ({
    id,
    number: 100 + id,
    type: 'delivery',
    source_code: 'gofood',
    source_name: 'GoFood',
    customer_name: 'Rina',
    delivery_ref: 'GF-1',
    driver_name: 'Agus',
    driver_plate: 'B 1 XY',
    note: 'No chili',
    status,
    payment_status: 'unpaid',
    created_at: '2025-01-02T03:00:00+00:00',
    rounds: [{ number: round, status, created_at: '2025-01-02T03:00:00+00:00' }],
    items: [
      {
        id,
        round,
        item_name: 'Fried rice',
        variant_name: 'Large',
        quantity: 2,
        note: 'extra egg',
        modifiers: [{ group_name: 'Spice', option_name: 'Hot' }],
      },
    ],
    ...extra,
  }) as KitchenOrder;

const orders = [order(1, 'new', 2), order(2, 'preparing', 1), order(3, 'ready', 1)];
const alerts: KitchenAlert[] = [
  { key: '1:2', kind: 'more', orderId: 1, number: 101, round: 2 },
  { key: '9:1', kind: 'new', orderId: 9, number: 109, round: 1 },
  { key: 'cancelled:2', kind: 'cancelled', orderId: 2, number: 102, reason: '' },
];

/** Everything a user can read or hear from the element: text, labels and titles. */
function renderedTexts(node: ReactNode, language: 'id' | 'en'): string {
  const container = document.createElement('div');
  document.body.appendChild(container);
  const root = createRoot(container);
  act(() =>
    root.render(
      <I18nextProvider i18n={language === 'en' ? english : indonesian}>{node}</I18nextProvider>,
    ),
  );
  const labels = [...container.querySelectorAll('[aria-label],[title]')].map(
    (element) =>
      `${element.getAttribute('aria-label') ?? ''} ${element.getAttribute('title') ?? ''}`,
  );
  const all = `${container.textContent ?? ''} ${labels.join(' ')}`;
  act(() => root.unmount());
  container.remove();
  return all;
}

const tickets = deriveTickets(orders);
const screens: [string, ReactNode][] = [
  [
    'lanes',
    <Board
      key="lanes"
      tickets={tickets}
      filter="all"
      lanes
      now={Date.parse('2025-01-02T03:12:00Z')}
      fresh={new Set(['1:2'])}
      pending={new Set()}
      onMove={() => {}}
    />,
  ],
  [
    'grid',
    <Board
      key="grid"
      tickets={tickets}
      filter="all"
      lanes={false}
      now={0}
      fresh={new Set()}
      pending={new Set()}
      onMove={() => {}}
    />,
  ],
  [
    'empty',
    <Board
      key="empty"
      tickets={[]}
      filter="all"
      lanes
      now={0}
      fresh={new Set()}
      pending={new Set()}
      onMove={() => {}}
    />,
  ],
  [
    'alerts',
    <AlertStack
      key="alerts"
      alerts={alerts}
      orders={orders}
      tickets={tickets}
      onShow={() => {}}
      onDismiss={() => {}}
    />,
  ],
];

describe('kitchen texts', () => {
  it.each(texts)('%s reads "%s"', (key, text, params) => {
    expect(english.t(`kitchen:${key}`, params ?? {})).toBe(text);
    const other = indonesian.t(`kitchen:${key}`, params ?? {});
    expect(indonesian.exists(`kitchen:${key}`)).toBe(true);
    expect(other).not.toBe('');
  });

  it.each(['id', 'en'] as const)('shows no raw key on any part of the screen in %s', (language) => {
    for (const [name, node] of screens) {
      const shown = renderedTexts(node, language);
      expect(shown, name).not.toMatch(
        /\b(actions|alerts|empty|filter|ticket|sound|fullscreen|common|orderStatus|orderTypeShort)[.:][a-zA-Z]/,
      );
    }
  });

  it('shows what the cook needs on the tickets and alerts', () => {
    const lanes = renderedTexts(screens[0]![1], 'en');
    for (const expected of [
      '#101',
      'Added',
      'Just in',
      '12:00',
      'Delivery',
      'GoFood',
      'Unpaid',
      'Rina',
      'GF-1',
      'Agus · B 1 XY',
      '2×',
      'Fried rice',
      'Large',
      'Hot',
      'extra egg',
      'Undo: move back to New',
      'Done / Picked up',
      'Start',
    ])
      expect(lanes).toContain(expected);
    // The order note belongs to the first round only.
    expect(lanes.match(/Note:/g)).toHaveLength(2);

    const banners = renderedTexts(screens[3]![1], 'en');
    expect(banners).toContain('More items for #101');
    expect(banners).toContain('Delivery · GoFood · 2 items');
    // Not yet in the props: no summary and nothing to show.
    expect(banners).toContain('New order #109');
    expect(banners.match(/Show/g)).toHaveLength(1);
    expect(banners).toContain('Order #102 cancelled');
    expect(banners).toContain('Stop preparing this order.');
  });
});
