import { Head, router } from '@inertiajs/react';
import { ChevronDown, Link2, Store } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { BestSellers } from '@/components/reports/best-sellers';
import { PaymentMethodsCard, SourcesCard } from '@/components/reports/breakdown-card';
import { HeadlineCards } from '@/components/reports/headline-cards';
import { HourlyChart } from '@/components/reports/hourly-chart';
import { SummaryCard } from '@/components/reports/summary-card';
import { Button } from '@/components/ui/button';
import { Card, EmptyState } from '@/components/ui/card';
import { DayNavigator } from '@/components/ui/day-navigator';
import { Menu, MenuItem, MenuSeparator } from '@/components/ui/menu';
import { copyText } from '@/lib/clipboard';
import { cn } from '@/lib/cn';
import { dateFormatters, formatMoney } from '@/lib/format';
import { useSharedProps } from '@/lib/page-props';
import {
  clockIn,
  headlineOf,
  sameTimeBasis,
  shiftDay,
  shortDay,
  type DailyReport,
} from '@/lib/report';
import { toast } from '@/stores/toasts';

type Props = {
  date: string;
  today: string;
  outlet_id: number | null;
  time_zone: string;
  report: DailyReport;
  previous: DailyReport;
};

/** The current hour and its passed fraction in the report's zone, refreshed every minute. */
function useClock(timeZone: string, running: boolean) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!running) return;
    const timer = window.setInterval(() => setNow(Date.now()), 60_000);
    return () => window.clearInterval(timer);
  }, [running]);
  return useMemo(() => clockIn(timeZone, new Date(now)), [timeZone, now]);
}

export default function Reports({ date, today, outlet_id, time_zone, report, previous }: Props) {
  const { t, i18n } = useTranslation('reports');
  const { outlet: activeOutlet, outlets = [], device } = useSharedProps();
  const [busy, setBusy] = useState(false);
  const isToday = date === today;
  const clock = useClock(time_zone, isToday);
  const language = i18n.language;

  const basis = useMemo(
    () =>
      isToday ? sameTimeBasis(previous.by_hour, clock.hour, clock.fraction) : headlineOf(previous),
    [isToday, previous, clock],
  );
  const compareLabel = isToday
    ? t('vsSameTime')
    : t('vsDate', { date: shortDay(shiftDay(date, -1), language) });

  const scopeOutlet = outlet_id === null ? null : outlets.find((o) => o.id === outlet_id);
  const outletName =
    outlet_id === null
      ? outlets.length > 1
        ? t('allOutlets')
        : (outlets[0]?.name ?? activeOutlet?.name ?? '')
      : (scopeOutlet?.name ?? '');

  const show = (next: { date?: string; outlet?: number | null }) => {
    const day = next.date ?? date;
    const outlet = next.outlet === undefined ? outlet_id : next.outlet;
    router.get(
      '/reports',
      { date: day > today ? today : day, outlet: outlet ?? 'all' },
      {
        preserveState: true,
        preserveScroll: true,
        replace: true,
        onStart: () => setBusy(true),
        onFinish: () => setBusy(false),
      },
    );
  };

  const otherOutlet = outlet_id !== null && activeOutlet && outlet_id !== activeOutlet.id;
  const openUnpaid =
    otherOutlet && device
      ? null
      : () => {
          const visit = () => router.visit(`/orders?date=${date}&filter=unpaid`);
          if (!otherOutlet) return visit();
          router.put(
            '/active-outlet',
            { outlet_id },
            { preserveScroll: true, onSuccess: () => visit() },
          );
        };

  const copyLink = async () => {
    const link = `${window.location.origin}/reports?date=${date}&outlet=${outlet_id ?? 'all'}`;
    if (await copyText(link)) toast.success(t('linkCopied'));
    else toast.error(t('common:states.error'));
  };

  const unpaidLink =
    report.unpaid_count > 0 && openUnpaid ? (
      <button
        type="button"
        className="font-semibold text-orange-700 underline-offset-2 hover:underline dark:text-orange-400"
        onClick={openUnpaid}
        data-testid="unpaid-link"
      >
        {t('unpaidLink', { count: report.unpaid_count, amount: formatMoney(report.unpaid_amount) })}
      </button>
    ) : null;

  const longDate = dateFormatters(language).businessDate(date);
  return (
    <div className="mx-auto w-full max-w-6xl px-4 py-6 sm:px-6 lg:px-8">
      <Head title={t('title')} />
      <header className="flex flex-wrap items-end justify-between gap-3 pb-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight">{t('title')}</h1>
          <p
            className="mt-1 text-sm text-slate-600 dark:text-slate-400"
            data-testid="report-subtitle"
          >
            {longDate} · {outletName}
          </p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <DayNavigator
            date={date}
            today={today}
            disabled={busy}
            onChange={(day) => show({ date: day })}
          />
          {outlets.length > 1 && (
            <Menu
              align="end"
              label={t('outletMenu')}
              trigger={({ open, toggle }) => (
                <Button
                  variant="outline"
                  aria-expanded={open}
                  aria-haspopup="menu"
                  onClick={toggle}
                  data-testid="report-outlet-menu"
                >
                  <Store className="size-4" aria-hidden="true" />
                  <span className="max-w-40 truncate">{outletName}</span>
                  <ChevronDown className="size-4" aria-hidden="true" />
                </Button>
              )}
            >
              {(close) => (
                <>
                  <MenuItem
                    selected={outlet_id === null}
                    onSelect={() => {
                      close();
                      show({ outlet: null });
                    }}
                  >
                    <span className="block">{t('allOutlets')}</span>
                    <span className="block text-xs font-normal text-slate-500 dark:text-slate-400">
                      {t('outletCount', { count: outlets.length })}
                    </span>
                  </MenuItem>
                  <MenuSeparator />
                  {outlets.map((outlet) => (
                    <MenuItem
                      key={outlet.id}
                      selected={outlet_id === outlet.id}
                      onSelect={() => {
                        close();
                        show({ outlet: outlet.id });
                      }}
                    >
                      {outlet.name}
                    </MenuItem>
                  ))}
                </>
              )}
            </Menu>
          )}
          <Button variant="outline" onClick={copyLink}>
            <Link2 className="size-4" aria-hidden="true" />
            {t('common:actions.copyLink')}
          </Button>
        </div>
      </header>

      <div
        aria-busy={busy || undefined}
        className={cn('space-y-4 transition-opacity', busy && 'opacity-60')}
        data-testid="report-content"
      >
        {report.order_count === 0 ? (
          <Card>
            <EmptyState
              title={t('empty.title')}
              text={isToday ? t('empty.today') : t('empty.other')}
              action={unpaidLink}
            />
          </Card>
        ) : (
          <>
            <HeadlineCards current={headlineOf(report)} basis={basis} label={compareLabel} />
            <HourlyChart hours={report.by_hour} previous={previous.by_hour} />
            <div className="grid gap-4 lg:grid-cols-2">
              <SummaryCard report={report} timeZone={time_zone} onOpenUnpaid={openUnpaid} />
              <BestSellers items={report.top_items} />
              <PaymentMethodsCard rows={report.by_payment_method} />
              <SourcesCard rows={report.by_source} />
            </div>
          </>
        )}
      </div>
    </div>
  );
}
