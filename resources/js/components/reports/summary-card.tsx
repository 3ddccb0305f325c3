import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Card } from '@/components/ui/card';
import { cn } from '@/lib/cn';
import { formatMoney } from '@/lib/format';
import { timeZoneLabel, type DailyReport } from '@/lib/report';

function Row({
  label,
  children,
  strong,
}: {
  label: string;
  children: ReactNode;
  strong?: boolean;
}) {
  return (
    <div
      className={cn('flex items-baseline justify-between gap-3 py-1.5', strong && 'font-semibold')}
    >
      <dt className={cn(!strong && 'text-slate-600 dark:text-slate-400')}>{label}</dt>
      <dd className="text-right tabular-nums">{children}</dd>
    </div>
  );
}

/** The day's money from gross sales to the total, then unpaid and cancelled orders. */
export function SummaryCard({
  report,
  timeZone,
  onOpenUnpaid,
}: {
  report: DailyReport;
  timeZone: string;
  onOpenUnpaid: (() => void) | null;
}) {
  const { t } = useTranslation('reports');
  const unpaid = `${t('summary.orderCount', { count: report.unpaid_count })} · ${formatMoney(report.unpaid_amount)}`;
  return (
    <Card className="p-4" data-testid="summary-card">
      <h2 className="font-semibold">{t('summary.title')}</h2>
      <dl className="mt-2 divide-y divide-slate-100 text-sm dark:divide-slate-800">
        <Row label={t('summary.gross')}>{formatMoney(report.subtotal)}</Row>
        <Row label={t('summary.discounts')}>
          {report.discount_total > 0 ? `−${formatMoney(report.discount_total)}` : 'Rp 0'}
        </Row>
        <Row label={t('summary.serviceCharge')}>{formatMoney(report.service_charge_total)}</Row>
        <Row label={t('summary.tax')}>{formatMoney(report.tax_total)}</Row>
        <Row label={t('summary.total')} strong>
          {formatMoney(report.total_sales)}
        </Row>
        <Row label={t('summary.unpaid')}>
          {report.unpaid_count > 0 ? (
            onOpenUnpaid ? (
              <button
                type="button"
                className="font-semibold text-orange-700 underline-offset-2 hover:underline dark:text-orange-400"
                onClick={onOpenUnpaid}
              >
                {unpaid}
              </button>
            ) : (
              <span className="font-semibold text-orange-700 dark:text-orange-400">{unpaid}</span>
            )
          ) : (
            <span className="text-slate-500 dark:text-slate-400">
              {t('summary.orderCount', { count: 0 })}
            </span>
          )}
        </Row>
        <Row label={t('summary.cancelled')}>
          <span
            className={cn(
              report.cancelled_count > 0 && 'font-semibold text-red-700 dark:text-red-400',
            )}
          >
            {t('summary.orderCount', { count: report.cancelled_count })}
          </span>
        </Row>
      </dl>
      <p className="mt-3 text-xs text-slate-500 dark:text-slate-400">
        {t('summary.footnote', { timeZone: timeZoneLabel(timeZone) })}
      </p>
    </Card>
  );
}
