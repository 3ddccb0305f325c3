import { useTranslation } from 'react-i18next';
import { Card } from '@/components/ui/card';
import { formatMoney, numberLocale } from '@/lib/format';
import type { TopItem } from '@/lib/report';

/** The ten items sold most, with their quantity and revenue. */
export function BestSellers({ items }: { items: TopItem[] }) {
  const { t, i18n } = useTranslation('reports');
  const count = new Intl.NumberFormat(numberLocale(i18n.language));
  return (
    <Card className="p-4" data-testid="best-sellers">
      <h2 className="font-semibold">{t('best.title')}</h2>
      {items.length === 0 ? (
        <p className="mt-2 text-sm text-slate-500 dark:text-slate-400">{t('best.empty')}</p>
      ) : (
        <table className="mt-2 w-full text-sm">
          <thead className="text-left text-xs text-slate-500 dark:text-slate-400">
            <tr>
              <th className="w-8 py-1 font-medium">#</th>
              <th className="py-1 font-medium">{t('best.item')}</th>
              <th className="py-1 text-right font-medium">{t('best.sold')}</th>
              <th className="hidden py-1 text-right font-medium sm:table-cell">
                {t('best.revenue')}
              </th>
            </tr>
          </thead>
          <tbody className="divide-y divide-slate-100 dark:divide-slate-800">
            {items.slice(0, 10).map((item, index) => (
              <tr key={item.key} data-testid="best-seller">
                <td className="py-2 text-slate-500 tabular-nums dark:text-slate-400">
                  {index + 1}
                </td>
                <td className="py-2">
                  <span className="font-medium">{item.name}</span>
                  <span className="block text-xs text-slate-500 tabular-nums sm:hidden dark:text-slate-400">
                    {formatMoney(item.revenue)}
                  </span>
                </td>
                <td className="py-2 text-right tabular-nums">{count.format(item.quantity)}</td>
                <td className="hidden py-2 text-right tabular-nums sm:table-cell">
                  {formatMoney(item.revenue)}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <p className="mt-3 text-xs text-slate-500 dark:text-slate-400">{t('best.note')}</p>
    </Card>
  );
}
