import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Card } from '@/components/ui/card';
import { cn } from '@/lib/cn';
import { formatMoney } from '@/lib/format';
import {
  axisHourLabel,
  barPercent,
  busiestHour,
  chartAxis,
  compactMoney,
  hourRange,
  hourRangeText,
  type HourBucket,
} from '@/lib/report';

/** Sales per hour of the day, over the hours either day had orders; nothing when neither had. */
export function HourlyChart({ hours, previous }: { hours: HourBucket[]; previous: HourBucket[] }) {
  const { t, i18n } = useTranslation('reports');
  const [active, setActive] = useState<number | null>(null);
  const range = hourRange(hours, previous);
  if (!range) return null;
  const shown = hours.filter((bucket) => bucket.hour >= range.from && bucket.hour <= range.to);
  const axis = chartAxis(Math.max(0, ...shown.map((bucket) => bucket.amount)));
  const busiest = busiestHour(hours);
  const crowded = shown.length > 8;
  const language = i18n.language;
  return (
    <Card className="p-4" data-testid="hourly-chart">
      <h2 className="font-semibold">{t('chart.title')}</h2>
      {busiest && (
        <p className="text-sm text-slate-600 dark:text-slate-400" data-testid="busiest-hour">
          {t('chart.busiest', {
            time: hourRangeText(busiest.hour, language),
            amount: formatMoney(busiest.amount),
          })}
        </p>
      )}
      <div className="mt-8 flex gap-2">
        <div className="relative h-48 w-14 shrink-0 text-right text-[11px] text-slate-500 tabular-nums dark:text-slate-400">
          {axis.ticks.map((tick) => (
            <span
              key={tick}
              className="absolute right-0 -translate-y-1/2"
              style={{ bottom: `${(tick / axis.top) * 100}%` }}
              data-testid="axis-tick"
            >
              {compactMoney(tick, language)}
            </span>
          ))}
        </div>
        <div className="min-w-0 flex-1">
          <div className="relative flex h-48 items-end gap-1 border-b border-slate-200 dark:border-slate-700">
            {axis.ticks.map((tick) => (
              <div
                key={tick}
                aria-hidden="true"
                className="pointer-events-none absolute inset-x-0 border-t border-dashed border-slate-100 dark:border-slate-800"
                style={{ bottom: `${(tick / axis.top) * 100}%` }}
              />
            ))}
            {shown.map((bucket) => {
              const range = hourRangeText(bucket.hour, language);
              const orders = t('chart.orders', { count: bucket.count });
              const isBusiest = busiest?.hour === bucket.hour;
              const open = active === bucket.hour;
              return (
                <button
                  key={bucket.hour}
                  type="button"
                  data-testid="hour-bar"
                  data-hour={bucket.hour}
                  aria-label={`${range}: ${formatMoney(bucket.amount)}, ${orders}`}
                  className="group relative flex h-full min-w-0 flex-1 items-end focus-visible:outline-2 focus-visible:outline-brand-600"
                  onPointerEnter={() => setActive(bucket.hour)}
                  onPointerLeave={() =>
                    setActive((current) => (current === bucket.hour ? null : current))
                  }
                  onFocus={() => setActive(bucket.hour)}
                  onBlur={() => setActive((current) => (current === bucket.hour ? null : current))}
                  onClick={() =>
                    setActive((current) => (current === bucket.hour ? null : bucket.hour))
                  }
                >
                  {isBusiest && !open && (
                    <span
                      className="absolute inset-x-0 z-10 -translate-y-full text-center text-[10px] font-semibold whitespace-nowrap text-brand-700 dark:text-brand-100"
                      style={{ bottom: `${barPercent(bucket.amount, axis.top)}%` }}
                    >
                      {compactMoney(bucket.amount, language)}
                    </span>
                  )}
                  <span
                    className={cn(
                      'w-full rounded-t-md',
                      isBusiest ? 'bg-brand-600' : 'bg-brand-500/45 dark:bg-brand-500/60',
                      open && 'ring-2 ring-brand-700',
                    )}
                    style={{ height: `${barPercent(bucket.amount, axis.top)}%` }}
                  />
                  {open && (
                    <span
                      role="tooltip"
                      data-testid="hour-tooltip"
                      style={{ bottom: `calc(${barPercent(bucket.amount, axis.top)}% + 4px)` }}
                      className="absolute left-1/2 z-20 -translate-x-1/2 rounded-lg bg-slate-900 px-2 py-1 text-left text-xs whitespace-nowrap text-white shadow-lg dark:bg-slate-100 dark:text-slate-900"
                    >
                      <span className="block font-semibold">{formatMoney(bucket.amount)}</span>
                      <span className="block">{range}</span>
                      <span className="block">{orders}</span>
                    </span>
                  )}
                </button>
              );
            })}
          </div>
          <div className="mt-1 flex gap-1 text-[11px] text-slate-500 tabular-nums dark:text-slate-400">
            {shown.map((bucket, index) => (
              <span key={bucket.hour} className="min-w-0 flex-1 text-center">
                {/* Many hours on a phone: every other label, so they never run together. */}
                <span className={cn(crowded && index % 2 === 1 && 'hidden sm:inline')}>
                  {axisHourLabel(bucket.hour)}
                </span>
              </span>
            ))}
          </div>
        </div>
      </div>
    </Card>
  );
}
