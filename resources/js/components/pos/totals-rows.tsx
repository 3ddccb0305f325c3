import { useTranslation } from 'react-i18next';
import type { RoundPreview } from '@/components/pos/cart-pricing';
import { cn } from '@/lib/cn';
import { formatMoney, formatPercent } from '@/lib/format';
import { percentDiscountBps, type Totals } from '@/lib/pricing';

function Row({
  label,
  amount,
  strong = false,
  testId,
}: {
  label: string;
  amount: string;
  strong?: boolean;
  testId?: string;
}) {
  return (
    <div
      className={cn(
        'flex items-baseline justify-between gap-3',
        strong ? 'text-lg font-bold' : 'text-sm text-slate-600 dark:text-slate-300',
      )}
      data-testid={testId}
    >
      <span>{label}</span>
      <span className="tabular-nums">{amount}</span>
    </div>
  );
}

type Props = {
  totals: Totals | null;
  /** The percent of a percent discount, for the label. */
  discountPercent: string | number | null;
  taxName: string;
};

export function TotalsRows({ totals, discountPercent, taxName }: Props) {
  const { t, i18n } = useTranslation('pos');
  if (!totals) return null;
  const bps = discountPercent === null ? null : percentDiscountBps(discountPercent);
  return (
    <div className="flex flex-col gap-1" data-testid="totals">
      {totals.subtotal > 0 && (
        <Row label={t('totals.subtotal')} amount={formatMoney(totals.subtotal)} />
      )}
      {totals.discountAmount > 0 && (
        <Row
          label={
            bps !== null
              ? t('totals.discountPercent', { rate: formatPercent(bps, i18n.language) })
              : t('totals.discount')
          }
          amount={formatMoney(-totals.discountAmount)}
          testId="totals-discount"
        />
      )}
      {totals.serviceChargeAmount > 0 && (
        <Row
          label={t('totals.serviceCharge', {
            rate: formatPercent(totals.serviceChargeRateBps, i18n.language),
          })}
          amount={formatMoney(totals.serviceChargeAmount)}
        />
      )}
      {totals.taxAmount > 0 && (
        <Row
          label={t('totals.tax', {
            name: taxName,
            rate: formatPercent(totals.taxRateBps, i18n.language),
          })}
          amount={formatMoney(totals.taxAmount)}
        />
      )}
      <Row
        label={t('totals.total')}
        amount={formatMoney(totals.total)}
        strong
        testId="totals-total"
      />
    </div>
  );
}

export function RoundRows({
  preview,
  recalculated,
}: {
  preview: RoundPreview;
  recalculated: boolean;
}) {
  const { t } = useTranslation('pos');
  return (
    <div className="flex flex-col gap-1" data-testid="round-totals">
      <Row label={t('totals.billSoFar')} amount={formatMoney(preview.billSoFar)} />
      <Row label={t('totals.added')} amount={formatMoney(preview.added)} />
      {preview.totals && (
        <Row
          label={t('totals.newTotal')}
          amount={formatMoney(preview.totals.total)}
          strong
          testId="round-new-total"
        />
      )}
      {recalculated && (
        <p className="text-xs text-slate-500 dark:text-slate-400">{t('totals.recalculated')}</p>
      )}
    </div>
  );
}
