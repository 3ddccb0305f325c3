import { AlertTriangle, Ban } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { OrderStatusBadge, PaymentStatusBadge, SourceBadge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { isCompletedUnpaid, lastSettledPayment } from '@/components/orders/order-rules';
import type {
  OrderEvent,
  OrderItem,
  OrderRound,
  OrderWithDetails,
  Payment,
} from '@/components/orders/order-types';
import { showsPaymentBadge } from '@/components/orders/order-row';
import { cn } from '@/lib/cn';
import {
  type DateFormatters,
  formatMoney,
  formatPercent,
  orderTypeLabel,
  paymentLabel,
  percentToBps,
  roundLabel,
  type Translate,
} from '@/lib/format';
import { formatPhone } from '@/lib/phone';

export function OrderTitle({ order }: { order: OrderWithDetails }) {
  const { t } = useTranslation('orders');
  return (
    <span className="flex flex-wrap items-center gap-2">
      <span data-testid="details-title">{t('details.title', { number: order.number })}</span>
      <span className="flex gap-1.5" data-testid="details-badges">
        <OrderStatusBadge status={order.status} />
        {showsPaymentBadge(order) && <PaymentStatusBadge status={order.payment_status} />}
      </span>
    </span>
  );
}

function Section({ title, children }: { title?: ReactNode; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2 border-t border-slate-200 pt-4 first:border-t-0 first:pt-0 dark:border-slate-800">
      {title && (
        <h3 className="text-xs font-semibold tracking-wide text-slate-500 uppercase dark:text-slate-400">
          {title}
        </h3>
      )}
      {children}
    </section>
  );
}

function Fact({
  label,
  children,
  action,
}: {
  label: ReactNode;
  children: ReactNode;
  action?: ReactNode;
}) {
  return (
    <div className="flex items-start justify-between gap-3 py-1 text-sm">
      <dt className="w-28 shrink-0 text-slate-500 dark:text-slate-400">{label}</dt>
      <dd className="flex min-w-0 flex-1 flex-wrap items-center justify-end gap-x-2 gap-y-1 text-right">
        {children}
        {action}
      </dd>
    </div>
  );
}

export type DetailsProps = {
  order: OrderWithDetails;
  dates: DateFormatters;
  /** Whether the customer and delivery details may be corrected by this user. */
  canEditDetails: boolean;
  onEditCustomer: () => void;
  onEditDelivery: () => void;
  /** Shown under the items: the reprint of the kitchen ticket, when the outlet prints them. */
  itemsExtra?: ReactNode;
  /** The receipt actions; left out for cancelled orders by the caller. */
  receipt?: ReactNode;
  /** The action buttons, shown under the totals. */
  actions?: ReactNode;
};

export function OrderDetails({
  order,
  dates,
  canEditDetails,
  onEditCustomer,
  onEditDelivery,
  itemsExtra,
  receipt,
  actions,
}: DetailsProps) {
  const { t } = useTranslation('orders');
  const cancelled = order.status === 'cancelled';
  const editable = canEditDetails && !cancelled;
  const editButton = (filled: boolean, onClick: () => void, name: string) =>
    editable ? (
      <Button variant="ghost" size="sm" onClick={onClick} data-testid={`edit-${name}`}>
        {filled ? t('details.edit') : t('details.add')}
      </Button>
    ) : null;
  const hasCustomer = Boolean(order.customer_name || order.customer_whatsapp);
  const hasDelivery = Boolean(order.delivery_ref || order.driver_name || order.driver_plate);
  const driver = [order.driver_name, order.driver_plate].filter(Boolean).join(' · ');

  return (
    <div className="flex flex-col gap-4" data-testid="order-details" data-order={order.number}>
      <Notices order={order} dates={dates} />

      <Section>
        <dl className="flex flex-col">
          {order.created_at && (
            <Fact label={t('details.created')}>{dates.dateTime(order.created_at)}</Fact>
          )}
          <Fact label={t('details.type')}>{orderTypeLabel(t as Translate, order)}</Fact>
          <Fact label={t('details.source')}>
            <SourceBadge source={{ code: order.source_code, name: order.source_name }} />
          </Fact>
          <Fact
            label={t('details.customer')}
            action={editButton(hasCustomer, onEditCustomer, 'customer')}
          >
            {hasCustomer ? (
              <span data-testid="customer-text" className="flex flex-col items-end">
                {order.customer_name && <span className="font-medium">{order.customer_name}</span>}
                {order.customer_whatsapp && (
                  <span className="text-slate-600 dark:text-slate-300">
                    {formatPhone(order.customer_whatsapp)}
                  </span>
                )}
              </span>
            ) : (
              <span className="text-slate-500">{t('details.noCustomer')}</span>
            )}
          </Fact>
          {order.type === 'delivery' && (
            <Fact
              label={t('details.delivery')}
              action={editButton(hasDelivery, onEditDelivery, 'delivery')}
            >
              {hasDelivery ? (
                <span data-testid="delivery-text" className="flex flex-col items-end">
                  {order.delivery_ref && (
                    <span className="font-mono font-medium">{order.delivery_ref}</span>
                  )}
                  {driver && <span className="text-slate-600 dark:text-slate-300">{driver}</span>}
                </span>
              ) : (
                <span className="text-slate-500">{t('details.noDelivery')}</span>
              )}
            </Fact>
          )}
          <Fact label={t('details.takenBy')}>{order.created_by_name}</Fact>
        </dl>
      </Section>

      <Section title={t('details.items')}>
        <Items order={order} dates={dates} />
        {order.note && (
          <p className="rounded-xl bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:bg-amber-500/10 dark:text-amber-100">
            <span className="font-semibold">{t('details.orderNote')}</span> {order.note}
          </p>
        )}
        {itemsExtra}
      </Section>

      <Section>
        <Totals order={order} />
      </Section>

      {/* Right under the total: moving the order on and taking payment are the daily work. */}
      {actions && <Section title={t('details.actions')}>{actions}</Section>}

      <Section title={t('details.payment')}>
        <PaymentBlock payment={lastSettledPayment(order.payments)} dates={dates} />
      </Section>

      {receipt && <Section title={t('details.receipt')}>{receipt}</Section>}

      <Section title={t('details.history')}>
        <History order={order} dates={dates} />
      </Section>
    </div>
  );
}

function Notices({ order, dates }: { order: OrderWithDetails; dates: DateFormatters }) {
  const { t } = useTranslation('orders');
  if (order.status === 'cancelled') {
    const settled = lastSettledPayment(order.payments);
    return (
      <div
        data-testid="cancelled-notice"
        className="flex gap-3 rounded-2xl border border-red-200 bg-red-50 px-4 py-3 text-sm text-red-900 dark:border-red-500/30 dark:bg-red-500/10 dark:text-red-100"
      >
        <Ban className="mt-0.5 size-5 shrink-0" aria-hidden="true" />
        <div className="flex flex-col gap-1">
          <p className="font-semibold">{t('notice.cancelled')}</p>
          {order.cancel_reason && <p>{t('notice.reason', { reason: order.cancel_reason })}</p>}
          {order.cancelled_at && (
            <p className="text-red-800/80 dark:text-red-100/80">
              {t('notice.cancelledAt', { time: dates.dateTime(order.cancelled_at) })}
            </p>
          )}
          {settled?.status === 'refunded' && (
            <p data-testid="refund-line">
              {t('notice.refunded', { amount: formatMoney(settled.amount) })}
            </p>
          )}
        </div>
      </div>
    );
  }
  if (isCompletedUnpaid(order)) {
    return (
      <div
        data-testid="unpaid-notice"
        className="flex gap-3 rounded-2xl border border-orange-200 bg-orange-50 px-4 py-3 text-sm text-orange-900 dark:border-orange-500/30 dark:bg-orange-500/10 dark:text-orange-100"
      >
        <AlertTriangle className="mt-0.5 size-5 shrink-0" aria-hidden="true" />
        <p>{t('notice.completedUnpaid')}</p>
      </div>
    );
  }
  return null;
}

function ItemLine({ item }: { item: OrderItem }) {
  const options = item.modifiers.map((modifier) => modifier.option_name).join(' · ');
  return (
    <li className="flex items-start gap-3 py-1.5 text-sm">
      <span className="w-8 shrink-0 font-semibold tabular-nums">{item.quantity}×</span>
      <span className="min-w-0 flex-1">
        <span className="font-medium">{item.item_name}</span>
        {item.variant_name && (
          <span className="text-slate-600 dark:text-slate-300"> · {item.variant_name}</span>
        )}
        {options && <span className="block text-slate-500 dark:text-slate-400">{options}</span>}
        {item.note && (
          <span className="block text-amber-800 italic dark:text-amber-200">“{item.note}”</span>
        )}
      </span>
      <span className="shrink-0 tabular-nums">{formatMoney(item.line_total)}</span>
    </li>
  );
}

function Items({ order, dates }: { order: OrderWithDetails; dates: DateFormatters }) {
  const { t } = useTranslation('orders');
  if (order.rounds.length <= 1) {
    return (
      <ul className="divide-y divide-slate-100 dark:divide-slate-800">
        {order.items.map((item) => (
          <ItemLine key={item.id} item={item} />
        ))}
      </ul>
    );
  }
  return (
    <div className="flex flex-col gap-3">
      {order.rounds.map((round: OrderRound) => (
        <div key={round.id} data-testid="round" data-round={round.number}>
          <div className="flex items-center justify-between gap-2 rounded-lg bg-slate-50 px-2.5 py-1.5 text-sm dark:bg-slate-800/60">
            <span className="font-semibold">
              {roundLabel(t as Translate, round.number)}
              {round.created_at && (
                <span className="ml-2 font-normal text-slate-500 dark:text-slate-400">
                  {dates.time(round.created_at)}
                </span>
              )}
            </span>
            {order.status !== 'cancelled' && <OrderStatusBadge status={round.status} />}
          </div>
          <ul className="divide-y divide-slate-100 px-1 dark:divide-slate-800">
            {order.items
              .filter((item) => item.round === round.number)
              .map((item) => (
                <ItemLine key={item.id} item={item} />
              ))}
          </ul>
        </div>
      ))}
    </div>
  );
}

/** The stored percentage ("10.00") as the language writes it; null when it is not a number. */
function discountRate(order: OrderWithDetails, language: string): string | null {
  if (order.discount_type !== 'percent' || !order.discount_value) return null;
  const percent = Number(order.discount_value);
  return Number.isFinite(percent) ? formatPercent(percentToBps(percent), language) : null;
}

function Totals({ order }: { order: OrderWithDetails }) {
  const { t, i18n } = useTranslation('orders');
  const rate = discountRate(order, i18n.language);
  const rows: { key: string; label: string; amount: number; strong?: boolean }[] = [
    { key: 'subtotal', label: t('details.subtotal'), amount: order.subtotal },
    {
      key: 'discount',
      label: rate ? t('details.discountRate', { rate }) : t('details.discount'),
      amount: -order.discount_amount,
    },
    {
      key: 'service',
      label: t('details.serviceCharge', {
        rate: formatPercent(order.service_charge_rate_bps, i18n.language),
      }),
      amount: order.service_charge_amount,
    },
    {
      key: 'tax',
      label: t('details.taxRate', {
        name: order.tax_name || t('details.tax'),
        rate: formatPercent(order.tax_rate_bps, i18n.language),
      }),
      amount: order.tax_amount,
    },
    { key: 'total', label: t('details.total'), amount: order.total, strong: true },
  ];
  return (
    <dl className="flex flex-col gap-1 text-sm" data-testid="totals">
      {rows
        .filter((row) => Math.abs(row.amount) > 0)
        .map((row) => (
          <div
            key={row.key}
            data-row={row.key}
            className={cn('flex justify-between gap-3', row.strong && 'pt-1 text-base font-bold')}
          >
            <dt>{row.label}</dt>
            <dd className="tabular-nums">{formatMoney(row.amount)}</dd>
          </div>
        ))}
    </dl>
  );
}

function PaymentBlock({ payment, dates }: { payment: Payment | null; dates: DateFormatters }) {
  const { t } = useTranslation('orders');
  if (!payment) {
    return <p className="text-sm text-slate-500 dark:text-slate-400">{t('details.noPayment')}</p>;
  }
  const rows: [string, ReactNode][] = [
    [t('details.method'), paymentLabel(t as Translate, payment)],
  ];
  if (payment.method === 'cash') {
    if (payment.amount_received !== null)
      rows.push([t('details.cashReceived'), formatMoney(payment.amount_received)]);
    if (payment.change_amount !== null)
      rows.push([t('details.change'), formatMoney(payment.change_amount)]);
  }
  if (payment.reference) rows.push([t('details.reference'), payment.reference]);
  if (payment.paid_at) rows.push([t('details.paidAt'), dates.dateTime(payment.paid_at)]);
  rows.push([t('details.receivedBy'), payment.recorded_by_name]);
  return (
    <dl className="flex flex-col gap-1 text-sm" data-testid="payment-block">
      {rows.map(([label, value]) => (
        <div key={label} className="flex justify-between gap-3">
          <dt className="text-slate-500 dark:text-slate-400">{label}</dt>
          <dd className="text-right">{value}</dd>
        </div>
      ))}
    </dl>
  );
}

const dotColors: Record<OrderEvent['type'], string> = {
  cancelled: 'bg-red-500',
  payment_recorded: 'bg-emerald-500',
  created: 'bg-blue-500',
  items_added: 'bg-blue-500',
  status_changed: 'bg-slate-400',
};

export function eventText(t: Translate, event: OrderEvent, severalRounds: boolean): string {
  switch (event.type) {
    case 'created':
      return t('orders:history.created');
    case 'status_changed': {
      const text = t('orders:history.statusChanged', {
        status: t(`common:orderStatus.${event.to_status ?? ''}`),
      });
      return severalRounds && event.round !== null
        ? `${text} · ${roundLabel(t, event.round)}`
        : text;
    }
    case 'payment_recorded':
      return t('orders:history.paymentRecorded');
    case 'cancelled':
      return t('orders:history.cancelled');
    case 'items_added':
      return t('orders:history.itemsAdded', { round: roundLabel(t, event.round ?? 2) });
    default:
      return String((event as { type: unknown }).type);
  }
}

function History({ order, dates }: { order: OrderWithDetails; dates: DateFormatters }) {
  const { t } = useTranslation('orders');
  const severalRounds = order.rounds.length > 1;
  return (
    <ol className="flex flex-col" data-testid="history">
      {order.events.map((event, index) => (
        <li key={event.id} className="relative flex gap-3 pb-3 last:pb-0">
          {index < order.events.length - 1 && (
            <span
              aria-hidden="true"
              className="absolute top-3 bottom-0 left-[5px] w-px bg-slate-200 dark:bg-slate-700"
            />
          )}
          <span
            aria-hidden="true"
            data-dot={event.type}
            className={cn(
              'relative mt-1.5 size-[11px] shrink-0 rounded-full',
              dotColors[event.type],
            )}
          />
          <div className="min-w-0 flex-1 text-sm">
            <p className="font-medium">{eventText(t as Translate, event, severalRounds)}</p>
            <p className="text-slate-500 dark:text-slate-400">
              {t('history.by', { name: event.actor_name })}
              {event.created_at && ` · ${dates.time(event.created_at)}`}
            </p>
            {event.reason && (
              <p className="text-slate-600 italic dark:text-slate-300">{event.reason}</p>
            )}
          </div>
        </li>
      ))}
    </ol>
  );
}
