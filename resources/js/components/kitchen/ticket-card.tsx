import { Bike, Clock, StickyNote, Undo2, User } from 'lucide-react';
import type { HTMLAttributes, Ref } from 'react';
import { useTranslation } from 'react-i18next';
import { Badge, OrderStatusBadge, SourceBadge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import {
  elapsedSince,
  elapsedTone,
  type ElapsedTone,
  nextStatus,
  previousStatus,
  type RoundStatus,
  type Ticket,
  ticketElementId,
} from '@/components/kitchen/tickets';
import { cn } from '@/lib/cn';
import { formatElapsed, orderTypeLabel } from '@/lib/format';

const mainActions: Record<string, { label: string; variant: 'primary' | 'success' | 'dark' }> = {
  preparing: { label: 'actions.start', variant: 'primary' },
  ready: { label: 'actions.ready', variant: 'success' },
  completed: { label: 'actions.done', variant: 'dark' },
};

const toneClasses: Record<ElapsedTone, string> = {
  neutral: 'text-slate-600 dark:text-slate-300',
  amber: 'text-amber-700 dark:text-amber-300',
  red: 'text-red-600 dark:text-red-400',
};

const laneAccent: Record<string, string> = {
  new: 'border-t-blue-500',
  preparing: 'border-t-amber-500',
  ready: 'border-t-emerald-500',
};

export type TicketCardProps = {
  ticket: Ticket;
  now: number;
  fresh: boolean;
  pending: boolean;
  showStatus: boolean;
  onMove: (ticket: Ticket, to: RoundStatus) => void;
  /** Set while the card is drawn under the pointer during a drag. */
  overlay?: boolean;
  dragRef?: Ref<HTMLElement>;
  dragProps?: HTMLAttributes<HTMLElement>;
  dragging?: boolean;
};

export function TicketCard({
  ticket,
  now,
  fresh,
  pending,
  showStatus,
  onMove,
  overlay = false,
  dragRef,
  dragProps,
  dragging = false,
}: TicketCardProps) {
  const { t } = useTranslation('kitchen');
  const { order, round, items, status } = ticket;
  const elapsed = elapsedSince(round.created_at, now);
  const tone = elapsedTone(elapsed);
  const next = nextStatus(status);
  const back = previousStatus(status);
  const main = next ? mainActions[next] : undefined;
  const driver = [order.driver_name, order.driver_plate]
    .map((part) => part?.trim())
    .filter(Boolean)
    .join(' · ');
  const tr = (key: string, options?: Record<string, unknown>) => t(key, options ?? {});

  return (
    <article
      ref={dragRef}
      {...dragProps}
      id={overlay ? undefined : ticketElementId(ticket.key)}
      data-ticket={overlay ? undefined : ticket.key}
      data-status={status}
      data-fresh={fresh || undefined}
      aria-busy={pending || undefined}
      className={cn(
        'flex touch-manipulation flex-col gap-3 rounded-2xl border border-t-4 border-slate-200 bg-white p-4 shadow-sm select-none',
        'dark:border-slate-800 dark:bg-slate-900',
        laneAccent[status],
        fresh && 'bg-blue-50 ring-2 ring-blue-400 dark:bg-blue-500/10',
        dragging && 'opacity-40',
        overlay && 'rotate-1 shadow-2xl',
        pending && 'opacity-70',
      )}
    >
      <header className="flex items-start justify-between gap-2">
        <div className="flex min-w-0 flex-wrap items-center gap-1.5">
          <h3 className="text-3xl leading-none font-extrabold tracking-tight tabular-nums">
            {t('common:orderNumber', { number: order.number })}
          </h3>
          {round.number > 1 && <Badge tone="violet">{t('ticket.added')}</Badge>}
          {fresh && <Badge tone="blue">{t('ticket.justIn')}</Badge>}
          {showStatus && <OrderStatusBadge status={status} />}
        </div>
        <span
          data-testid="elapsed"
          data-tone={tone}
          title={t('ticket.elapsed')}
          className={cn(
            'flex shrink-0 items-center gap-1 text-lg font-bold tabular-nums',
            toneClasses[tone],
          )}
        >
          <Clock className="size-4" aria-hidden="true" />
          {formatElapsed(elapsed)}
        </span>
      </header>

      <div className="flex flex-wrap items-center gap-1.5 text-sm">
        <span className="font-semibold">{orderTypeLabel(tr, order)}</span>
        {order.source_code !== 'walk_in' && (
          <SourceBadge source={{ code: order.source_code, name: order.source_name }} />
        )}
        {order.payment_status === 'unpaid' && <Badge tone="orange">{t('ticket.unpaid')}</Badge>}
        {order.customer_name && (
          <span className="flex min-w-0 items-center gap-1 text-slate-600 dark:text-slate-300">
            <User className="size-3.5 shrink-0" aria-hidden="true" />
            <span className="truncate">{order.customer_name}</span>
          </span>
        )}
      </div>

      {order.type === 'delivery' && (order.delivery_ref || driver) && (
        <div className="flex flex-wrap items-center gap-x-3 gap-y-1 text-sm text-slate-600 dark:text-slate-300">
          {order.delivery_ref && (
            <span className="font-mono font-semibold" data-testid="delivery-ref">
              {order.delivery_ref}
            </span>
          )}
          {driver && (
            <span className="flex items-center gap-1">
              <Bike className="size-3.5" aria-hidden="true" />
              {driver}
            </span>
          )}
        </div>
      )}

      <ul className="flex flex-col gap-2 border-t border-dashed border-slate-200 pt-3 dark:border-slate-700">
        {items.map((item) => {
          const options = (item.modifiers ?? []).map((modifier) => modifier.option_name);
          return (
            <li key={item.id} className="flex gap-2">
              <span className="min-w-8 text-lg font-extrabold tabular-nums">{item.quantity}×</span>
              <div className="min-w-0 flex-1">
                <p className="text-base leading-snug font-semibold">
                  {item.item_name}
                  {item.variant_name && (
                    <span className="font-normal text-slate-600 dark:text-slate-300">
                      {' '}
                      ({item.variant_name})
                    </span>
                  )}
                </p>
                {options.length > 0 && (
                  <p className="text-sm text-slate-600 dark:text-slate-300">
                    {options.join(' · ')}
                  </p>
                )}
                {item.note && (
                  <p className="text-sm font-medium text-amber-800 italic dark:text-amber-300">
                    {item.note}
                  </p>
                )}
              </div>
            </li>
          );
        })}
      </ul>

      {round.number === 1 && order.note && (
        <p className="flex gap-1.5 rounded-xl bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:bg-amber-500/10 dark:text-amber-200">
          <StickyNote className="mt-0.5 size-4 shrink-0" aria-hidden="true" />
          <span>
            <span className="font-semibold">{t('ticket.note')}</span> {order.note}
          </span>
        </p>
      )}

      <footer className="mt-auto flex gap-2">
        {back && (
          <Button
            variant="outline"
            size="lg"
            aria-label={t('actions.undoTitle', { status: t(`common:orderStatus.${back}`) })}
            title={t('actions.undoTitle', { status: t(`common:orderStatus.${back}`) })}
            disabled={pending}
            onClick={() => onMove(ticket, back)}
            data-testid="undo"
          >
            <Undo2 className="size-4" aria-hidden="true" />
            <span className="hidden sm:inline">{t('common:actions.undo')}</span>
          </Button>
        )}
        {next && main && (
          <Button
            variant={main.variant}
            size="lg"
            className="flex-1"
            loading={pending}
            onClick={() => onMove(ticket, next)}
            data-testid="advance"
          >
            {t(main.label)}
          </Button>
        )}
      </footer>
    </article>
  );
}
