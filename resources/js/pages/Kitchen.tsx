import { Head, Link, router } from '@inertiajs/react';
import { ChefHat, Settings } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { AlertStack } from '@/components/kitchen/alert-stack';
import { type NewRoundAlert, useKitchenAlerts } from '@/components/kitchen/alerts';
import { Board } from '@/components/kitchen/board';
import { KitchenHeader } from '@/components/kitchen/kitchen-header';
import {
  applyMove,
  canMove,
  countByStatus,
  deriveTickets,
  type KitchenOrder,
  type RoundStatus,
  type StatusFilter,
  type Ticket,
  ticketElementId,
  ticketKey,
} from '@/components/kitchen/tickets';
import { useKitchenSound } from '@/components/kitchen/use-kitchen-sound';
import { EmptyState } from '@/components/ui/card';
import { dateFormatters } from '@/lib/format';
import { i18n, translateError } from '@/lib/i18n';
import { useLiveEvent } from '@/lib/live/use-live-event';
import { useMediaQuery } from '@/lib/media';
import { showsNavigation, visibleEntries } from '@/lib/navigation';
import { useSharedProps } from '@/lib/page-props';
import {
  enterFullscreen,
  exitFullscreen,
  fullscreenSupported,
  useFullscreen,
  useWakeLock,
} from '@/lib/screen';
import { playCancelSound, playNewOrderSound } from '@/lib/sound';
import { chooseTheme, isDark, useTheme } from '@/lib/theme';
import { toast } from '@/stores/toasts';

/** Without `orders` the outlet works without a kitchen. */
type Props = { orders?: KitchenOrder[] };

export default function Kitchen({ orders }: Props) {
  const { t } = useTranslation('kitchen');
  const { outlet } = useSharedProps();
  // Full screen belongs to the kitchen; another screen opened from here gets the normal frame.
  useEffect(() => () => void exitFullscreen(), []);
  return (
    <>
      <Head title={t('title')} />
      {/* Another outlet is another kitchen: alerts, filter and timers start afresh. */}
      <KitchenScreen key={outlet?.id ?? 0} orders={orders} />
    </>
  );
}

function useNow(intervalMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), intervalMs);
    return () => window.clearInterval(timer);
  }, [intervalMs]);
  return now;
}

/** Brings the ticket into view and rings it three times. */
function pulseTicket(element: HTMLElement) {
  element.scrollIntoView({ behavior: 'smooth', block: 'center' });
  // Counts the pulses, which lets a test see one was given after its animation ended.
  element.dataset.pulsed = String(Number(element.dataset.pulsed ?? 0) + 1);
  const ring = 'rgb(31 85 235 / 0.7)';
  element.animate?.(
    [
      { boxShadow: `0 0 0 0 ${ring}` },
      { boxShadow: `0 0 0 10px ${ring}` },
      { boxShadow: '0 0 0 0 rgb(31 85 235 / 0)' },
    ],
    { duration: 900, delay: 250, iterations: 3 },
  );
}

function firstError(errors: Record<string, string>): string {
  const first = Object.values(errors).find(Boolean);
  return translateError(first) || i18n.t('common:errors.generic');
}

type Move = { orderId: number; round: number; to: RoundStatus };

type Payload = { order_id?: unknown; number?: unknown; round?: unknown; reason?: unknown };

function KitchenScreen({ orders }: Props) {
  const { t, i18n } = useTranslation('kitchen');
  const { auth, outlet } = useSharedProps();
  const enabled = orders !== undefined;
  const now = useNow(1_000);
  // Moves under way are shown at once; each is dropped when its request ends, by which time the
  // reload that came with the answer shows the server's state, confirming or undoing it.
  const [moves, setMoves] = useState<ReadonlyMap<string, Move>>(() => new Map());
  const shown = useMemo(() => {
    let current = orders ?? [];
    for (const { orderId, round, to } of moves.values())
      current = applyMove(current, orderId, round, to);
    return current;
  }, [orders, moves]);
  const tickets = useMemo(() => deriveTickets(shown), [shown]);
  const counts = useMemo(() => countByStatus(tickets), [tickets]);
  const [filter, setFilter] = useState<StatusFilter>('all');
  const { alerts, fresh, push, dismiss, markFresh } = useKitchenAlerts();
  const sound = useKitchenSound();
  const wide = useMediaQuery('(min-width: 1024px)');
  const fullscreen = useFullscreen();
  const theme = useTheme();
  const deviceDark = useMediaQuery('(prefers-color-scheme: dark)');
  const dark = isDark(theme, '/kitchen', deviceDark);
  const withSideBar = showsNavigation(visibleEntries(auth?.permissions, outlet), fullscreen);

  // A set in a ref refuses a second tap at once; the state copy redraws the buttons.
  const running = useRef(new Set<string>());
  const [pending, setPending] = useState<ReadonlySet<string>>(() => new Set());

  useWakeLock(fullscreen);

  const clockFormat = useMemo(
    () => dateFormatters(i18n.language, outlet?.timezone),
    [i18n.language, outlet?.timezone],
  );

  useLiveEvent(({ event, payload, props }) => {
    if (!enabled || !props.includes('orders')) return;
    const data = (payload ?? {}) as Payload;
    const orderId = Number(data.order_id);
    const number = Number(data.number);
    if (!Number.isFinite(orderId) || !Number.isFinite(number)) return;
    if (event === 'OrderPlaced' || event === 'ItemsAdded') {
      const round = event === 'OrderPlaced' ? 1 : Number(data.round ?? 2) || 2;
      const key = ticketKey(orderId, round);
      if (sound.enabled) playNewOrderSound();
      push({ key, kind: round > 1 ? 'more' : 'new', orderId, number, round });
      markFresh(key);
    } else if (event === 'OrderCancelled') {
      // Only what the cooks may be working on; other orders' cancellations are not theirs.
      if (!shown.some((order) => order.id === orderId)) return;
      if (sound.enabled) playCancelSound();
      const reason = typeof data.reason === 'string' ? data.reason : '';
      push({ key: `cancelled:${orderId}`, kind: 'cancelled', orderId, number, reason });
    }
  });

  const finish = useCallback((key: string) => {
    running.current.delete(key);
    setPending(new Set(running.current));
    setMoves((current) => {
      const next = new Map(current);
      next.delete(key);
      return next;
    });
  }, []);

  const move = useCallback(
    (ticket: Ticket, to: RoundStatus) => {
      if (running.current.has(ticket.key) || !canMove(ticket.status, to)) return;
      running.current.add(ticket.key);
      setPending(new Set(running.current));
      const { order, round } = ticket;
      setMoves((current) =>
        new Map(current).set(ticket.key, { orderId: order.id, round: round.number, to }),
      );
      router.put(
        `/orders/${order.id}/status`,
        { to, expected_status: ticket.status, round: round.number },
        {
          only: ['orders'],
          showProgress: false,
          preserveScroll: true,
          preserveState: true,
          // Like a live reload: never interrupted by, and never interrupting, another visit.
          async: true,
          onSuccess: () => {
            if (to === 'completed') toast.success(t('toast.completed', { number: order.number }));
          },
          onError: (errors) => {
            toast.error(firstError(errors as Record<string, string>));
          },
          onNetworkError: () => {
            toast.error(t('common:errors.generic'));
            return false;
          },
          onFinish: () => finish(ticket.key),
        },
      );
    },
    [finish, t],
  );

  const show = useCallback(
    (alert: NewRoundAlert) => {
      dismiss(alert.key);
      const ticket = tickets.find((candidate) => candidate.key === alert.key);
      if (!ticket) return;
      // Drawn at once, so the ticket is on the page before it is scrolled to.
      if (filter !== 'all' && filter !== ticket.status) flushSync(() => setFilter('all'));
      const element = document.getElementById(ticketElementId(alert.key));
      if (element) pulseTicket(element);
    },
    [dismiss, filter, tickets],
  );

  const toggleFullscreen = () => {
    if (fullscreen) void exitFullscreen();
    else
      void enterFullscreen().then((entered) => {
        if (!entered) toast.error(t('fullscreen.unavailable'));
      });
  };

  const header = (
    <KitchenHeader
      filter={filter}
      counts={enabled ? counts : null}
      onFilter={setFilter}
      clock={clockFormat.time(now)}
      sound={enabled ? sound.control : 'none'}
      onSoundOn={sound.turnOn}
      onMute={sound.mute}
      dark={dark}
      onToggleDark={() => chooseTheme(dark ? 'light' : 'dark')}
      withSideBar={withSideBar}
      fullscreen={fullscreenSupported() ? fullscreen : null}
      onToggleFullscreen={toggleFullscreen}
    />
  );

  if (!enabled) {
    const canManage = auth?.permissions?.includes('settings.manage') ?? false;
    return (
      <div className="min-h-dvh bg-slate-50 dark:bg-slate-950">
        {header}
        <EmptyState
          className="py-24"
          icon={<ChefHat className="size-12" />}
          title={<span data-testid="kitchen-off">{t('off.title')}</span>}
          text={t('off.text', { outlet: outlet?.name ?? '' })}
          action={
            canManage ? (
              <Link
                href="/settings/outlets"
                className="mt-2 inline-flex h-10 items-center gap-2 rounded-xl bg-brand-600 px-4 text-sm font-semibold text-white hover:bg-brand-700"
              >
                <Settings className="size-4" aria-hidden="true" />
                {t('off.settings')}
              </Link>
            ) : undefined
          }
        />
      </div>
    );
  }

  return (
    <div className="min-h-dvh bg-slate-50 dark:bg-slate-950" data-testid="kitchen">
      {header}
      <AlertStack
        alerts={alerts}
        orders={shown}
        tickets={tickets}
        onShow={show}
        onDismiss={dismiss}
      />
      <div className="p-3 sm:p-5">
        <Board
          tickets={tickets}
          filter={filter}
          lanes={wide}
          now={now}
          fresh={fresh}
          pending={pending}
          onMove={move}
        />
      </div>
    </div>
  );
}
