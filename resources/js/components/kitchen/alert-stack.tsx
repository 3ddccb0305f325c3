import { BellRing, OctagonAlert, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/button';
import type { KitchenAlert, NewRoundAlert } from '@/components/kitchen/alerts';
import type { KitchenOrder, Ticket } from '@/components/kitchen/tickets';
import { orderTypeLabel, sourceLabel } from '@/lib/format';

export type AlertStackProps = {
  alerts: readonly KitchenAlert[];
  orders: readonly KitchenOrder[];
  tickets: readonly Ticket[];
  onShow: (alert: NewRoundAlert) => void;
  onDismiss: (key: string) => void;
};

/** Newest on top, above everything, so a cook sees it from across the kitchen. */
export function AlertStack({ alerts, orders, tickets, onShow, onDismiss }: AlertStackProps) {
  if (alerts.length === 0) return null;
  return (
    <div className="pointer-events-none fixed inset-x-0 top-3 z-50 flex flex-col items-center gap-2 px-3">
      {[...alerts]
        .reverse()
        .map((alert) =>
          alert.kind === 'cancelled' ? (
            <CancelledBanner key={alert.key} alert={alert} onDismiss={onDismiss} />
          ) : (
            <NewRoundBanner
              key={alert.key}
              alert={alert}
              order={orders.find((order) => order.id === alert.orderId)}
              showable={tickets.some((ticket) => ticket.key === alert.key)}
              onShow={onShow}
              onDismiss={onDismiss}
            />
          ),
        )}
    </div>
  );
}

function NewRoundBanner({
  alert,
  order,
  showable,
  onShow,
  onDismiss,
}: {
  alert: NewRoundAlert;
  order: KitchenOrder | undefined;
  showable: boolean;
  onShow: (alert: NewRoundAlert) => void;
  onDismiss: (key: string) => void;
}) {
  const { t } = useTranslation('kitchen');
  const tr = (key: string, options?: Record<string, unknown>) => t(key, options ?? {});
  const title =
    alert.kind === 'new'
      ? t('alerts.newOrder', { number: alert.number })
      : t('alerts.moreItems', { number: alert.number });

  // Until the reload brings the round, its items are unknown: no summary rather than "0 items".
  let summary = '';
  if (order?.rounds.some((round) => round.number === alert.round)) {
    const count = order.items
      .filter((item) => item.round === alert.round)
      .reduce((sum, item) => sum + item.quantity, 0);
    const parts = [orderTypeLabel(tr, order)];
    if (order.source_code !== 'walk_in')
      parts.push(sourceLabel(tr, { code: order.source_code, name: order.source_name }));
    parts.push(t('common:items', { count }));
    summary = parts.join(' · ');
  }

  return (
    <div
      role="status"
      data-testid="kitchen-alert"
      data-kind={alert.kind}
      className="pointer-events-auto flex w-full max-w-xl items-center gap-3 rounded-2xl bg-brand-600 px-4 py-3 text-white shadow-2xl"
    >
      <BellRing className="size-6 shrink-0" aria-hidden="true" />
      <div className="min-w-0 flex-1">
        <p className="text-base font-bold">{title}</p>
        {summary && (
          <p className="truncate text-sm text-white/85" data-testid="alert-summary">
            {summary}
          </p>
        )}
      </div>
      {showable && (
        <Button variant="secondary" size="sm" onClick={() => onShow(alert)}>
          {t('alerts.show')}
        </Button>
      )}
      <button
        type="button"
        onClick={() => onDismiss(alert.key)}
        aria-label={t('common:toast.dismiss')}
        className="-m-1 rounded-lg p-1 opacity-80 hover:opacity-100"
      >
        <X className="size-5" />
      </button>
    </div>
  );
}

function CancelledBanner({
  alert,
  onDismiss,
}: {
  alert: Extract<KitchenAlert, { kind: 'cancelled' }>;
  onDismiss: (key: string) => void;
}) {
  const { t } = useTranslation('kitchen');
  const reason = alert.reason.trim();
  return (
    <div
      role="alert"
      data-testid="kitchen-alert"
      data-kind="cancelled"
      className="pointer-events-auto flex w-full max-w-xl items-center gap-3 rounded-2xl bg-red-600 px-4 py-3 text-white shadow-2xl ring-4 ring-red-300/60"
    >
      <OctagonAlert className="size-7 shrink-0" aria-hidden="true" />
      <div className="min-w-0 flex-1">
        <p className="text-base font-bold">
          {reason
            ? t('alerts.cancelled', { number: alert.number, reason })
            : t('alerts.cancelledNoReason', { number: alert.number })}
        </p>
        <p className="text-sm text-white/90">{t('alerts.stopPreparing')}</p>
      </div>
      <Button variant="dark" size="md" onClick={() => onDismiss(alert.key)}>
        {t('alerts.ok')}
      </Button>
    </div>
  );
}
