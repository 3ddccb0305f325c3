import { Check, CheckCheck } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { OrderStatusBadge, PaymentStatusBadge, SourceBadge } from '@/components/ui/badge';
import { Spinner } from '@/components/ui/spinner';
import { isCompletedUnpaid } from '@/components/orders/order-rules';
import type { Order } from '@/components/orders/order-types';
import { cn } from '@/lib/cn';
import { type DateFormatters, formatMoney, orderTypeLabel } from '@/lib/format';

export const ROW_PREVIEW_ITEMS = 2;

/** A cancelled order's payment badge only matters when money was handed back. */
export function showsPaymentBadge(order: Pick<Order, 'status' | 'payment_status'>): boolean {
  return order.status !== 'cancelled' || order.payment_status === 'refunded';
}

export function OrderRow({
  order,
  selected,
  dates,
  canMarkDone,
  marking,
  disabled,
  onSelect,
  onMarkDone,
}: {
  order: Order;
  selected: boolean;
  dates: DateFormatters;
  canMarkDone: boolean;
  marking: boolean;
  disabled: boolean;
  onSelect: () => void;
  onMarkDone: () => void;
}) {
  const { t } = useTranslation('orders');
  const items = order.items ?? [];
  const preview = items
    .slice(0, ROW_PREVIEW_ITEMS)
    .map((item) => `${item.quantity}× ${item.item_name}`)
    .join(', ');
  const rest = items.length - ROW_PREVIEW_ITEMS;

  return (
    <li
      data-testid="order-row"
      data-order={order.number}
      className={cn(
        'flex items-stretch gap-2 rounded-2xl border bg-white transition-colors dark:bg-slate-900',
        selected
          ? 'border-brand-600 ring-2 ring-brand-600/20'
          : 'border-slate-200 hover:border-slate-300 dark:border-slate-800 dark:hover:border-slate-700',
      )}
    >
      <button
        type="button"
        onClick={onSelect}
        aria-current={selected || undefined}
        className="flex min-w-0 flex-1 flex-col gap-1.5 rounded-2xl px-4 py-3 text-left outline-none focus-visible:ring-2 focus-visible:ring-brand-600"
      >
        <span className="flex items-baseline justify-between gap-3">
          <span className="flex min-w-0 items-baseline gap-2">
            <span className="text-base font-bold">
              {t('common:orderNumber', { number: order.number })}
            </span>
            {order.created_at && (
              <span className="text-sm text-slate-500 dark:text-slate-400">
                {dates.time(order.created_at)}
              </span>
            )}
          </span>
          <span className="shrink-0 font-semibold tabular-nums">{formatMoney(order.total)}</span>
        </span>
        <span className="flex flex-wrap items-center gap-1.5 text-sm text-slate-600 dark:text-slate-300">
          <span>{orderTypeLabel(t, order)}</span>
          {order.source_code !== 'walk_in' && (
            <SourceBadge source={{ code: order.source_code, name: order.source_name }} />
          )}
          {order.customer_name && (
            <span className="truncate font-medium text-slate-800 dark:text-slate-100">
              {order.customer_name}
            </span>
          )}
          {order.delivery_ref && (
            <span className="rounded bg-slate-100 px-1.5 font-mono text-xs dark:bg-slate-800">
              {order.delivery_ref}
            </span>
          )}
        </span>
        {items.length > 0 && (
          <span className="truncate text-sm text-slate-500 dark:text-slate-400">
            {preview}
            {rest > 0 && ` ${t('list.more', { count: rest })}`}
          </span>
        )}
        <span className="flex flex-wrap items-center gap-1.5">
          <OrderStatusBadge status={order.status} />
          {showsPaymentBadge(order) && <PaymentStatusBadge status={order.payment_status} />}
          {isCompletedUnpaid(order) && (
            <span className="text-xs font-semibold text-orange-700 dark:text-orange-300">
              {t('list.completedUnpaid')}
            </span>
          )}
        </span>
      </button>
      <QuickAction
        order={order}
        canMarkDone={canMarkDone}
        marking={marking}
        disabled={disabled}
        onMarkDone={onMarkDone}
      />
    </li>
  );
}

function QuickAction({
  order,
  canMarkDone,
  marking,
  disabled,
  onMarkDone,
}: {
  order: Order;
  canMarkDone: boolean;
  marking: boolean;
  disabled: boolean;
  onMarkDone: () => void;
}) {
  const { t } = useTranslation('orders');
  if (order.status === 'completed') {
    return (
      <span
        className="flex w-14 shrink-0 items-center justify-center text-slate-400 dark:text-slate-500"
        title={t('list.done')}
      >
        <CheckCheck className="size-5" aria-hidden="true" />
        <span className="sr-only">{t('list.done')}</span>
      </span>
    );
  }
  if (order.status !== 'ready' || !canMarkDone) return <span className="w-14 shrink-0" />;
  const label = t('list.markDone', { number: order.number });
  return (
    <span className="flex w-14 shrink-0 items-center justify-center">
      <button
        type="button"
        onClick={onMarkDone}
        disabled={disabled || marking}
        aria-label={label}
        title={label}
        aria-busy={marking || undefined}
        className="flex size-11 items-center justify-center rounded-full border-2 border-emerald-600 text-emerald-700 hover:bg-emerald-50 disabled:cursor-not-allowed disabled:opacity-50 dark:text-emerald-300 dark:hover:bg-emerald-500/10"
      >
        {marking ? <Spinner /> : <Check className="size-5" aria-hidden="true" />}
      </button>
    </span>
  );
}
