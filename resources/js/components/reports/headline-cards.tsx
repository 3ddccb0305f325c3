import { useTranslation } from 'react-i18next';
import { Card } from '@/components/ui/card';
import { cn } from '@/lib/cn';
import { formatMoney, numberLocale } from '@/lib/format';
import { changeAgainst, type Headline } from '@/lib/report';

function ChangeLine({ current, basis, label }: { current: number; basis: number; label: string }) {
  const { t, i18n } = useTranslation('reports');
  const change = changeAgainst(current, basis, i18n.language);
  const text =
    change.kind === 'none'
      ? t('nothingToCompare')
      : change.kind === 'same'
        ? t('noChange')
        : t(change.kind, { value: change.percent });
  return (
    <p className="mt-2 flex flex-wrap items-baseline gap-x-1.5 text-xs" data-testid="change">
      <span
        className={cn(
          'font-semibold',
          change.kind === 'up' && 'text-emerald-700 dark:text-emerald-400',
          change.kind === 'down' && 'text-red-700 dark:text-red-400',
          (change.kind === 'none' || change.kind === 'same') &&
            'text-slate-600 dark:text-slate-400',
        )}
      >
        {text}
      </span>
      {change.kind !== 'none' && (
        <span className="text-slate-500 dark:text-slate-400">{label}</span>
      )}
    </p>
  );
}

/** Total sales, orders and the average, each against the comparison basis. */
export function HeadlineCards({
  current,
  basis,
  label,
}: {
  current: Headline;
  basis: Headline;
  label: string;
}) {
  const { t, i18n } = useTranslation('reports');
  const cards = [
    {
      key: 'sales',
      title: t('cards.totalSales'),
      value: formatMoney(current.sales),
      now: current.sales,
      then: basis.sales,
    },
    {
      key: 'orders',
      title: t('cards.orders'),
      value: new Intl.NumberFormat(numberLocale(i18n.language)).format(current.orders),
      now: current.orders,
      then: basis.orders,
    },
    {
      key: 'average',
      title: t('cards.average'),
      value: formatMoney(current.average),
      now: current.average,
      then: basis.average,
    },
  ];
  return (
    <div className="grid gap-3 sm:grid-cols-3">
      {cards.map((card) => (
        <Card key={card.key} className="p-4" data-testid={`headline-${card.key}`}>
          <p className="text-sm text-slate-600 dark:text-slate-400">{card.title}</p>
          <p className="mt-1 text-2xl font-bold tracking-tight tabular-nums">{card.value}</p>
          <ChangeLine current={card.now} basis={card.then} label={label} />
        </Card>
      ))}
    </div>
  );
}
