import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { OrderSource } from '@/components/pos/menu-types';
import { parsePercent, percentText } from '@/components/pos/order-fields';
import { SourceBadge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { Chip, Field, SegmentedControl, TextInput } from '@/components/ui/inputs';
import { MoneyInput } from '@/components/ui/money-input';
import { cn } from '@/lib/cn';
import { formatMoney } from '@/lib/format';
import { discountOf } from '@/lib/pricing';
import type { CartDiscount } from '@/stores/cart-store';

export function SourceDialog({
  sources,
  chosenId,
  onChoose,
  onClose,
}: {
  sources: OrderSource[];
  chosenId: number | null;
  onChoose: (source: OrderSource) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation('pos');
  return (
    <Dialog open onClose={onClose} title={t('source.title')} size="md">
      <div className="flex flex-col gap-2" data-testid="source-dialog">
        {sources.map((source) => (
          <button
            key={source.id}
            type="button"
            role="radio"
            aria-checked={source.id === chosenId}
            onClick={() => onChoose(source)}
            className={cn(
              'flex min-h-12 items-center justify-between gap-3 rounded-xl border px-3 py-2 text-left',
              source.id === chosenId
                ? 'border-brand-600 bg-brand-50 dark:bg-brand-500/15'
                : 'border-slate-200 hover:bg-slate-50 dark:border-slate-700 dark:hover:bg-slate-800',
            )}
          >
            <SourceBadge source={source} />
            {source.is_marketplace && (
              <span className="text-xs font-medium text-slate-500">{t('source.marketplace')}</span>
            )}
          </button>
        ))}
      </div>
    </Dialog>
  );
}

const PERCENT_CHIPS = [5, 10, 15, 20, 25, 50];
const AMOUNT_CHIPS = [5_000, 10_000, 20_000, 50_000];

export function DiscountDialog({
  discount,
  subtotal,
  onApply,
  onClose,
}: {
  discount: CartDiscount | null;
  subtotal: number;
  onApply: (discount: CartDiscount | null) => void;
  onClose: () => void;
}) {
  const { t, i18n } = useTranslation('pos');
  const [type, setType] = useState<CartDiscount['type']>(discount?.type ?? 'percent');
  const [percent, setPercent] = useState(
    discount?.type === 'percent' ? percentText(discount.value, i18n.language) : '',
  );
  const [amount, setAmount] = useState<number | null>(
    discount?.type === 'amount' ? discount.value : null,
  );

  const value = type === 'percent' ? parsePercent(percent) : amount;
  const usable = value !== null && value > 0;
  const preview = usable ? discountOf(subtotal, { type, value: String(value) }) : null;

  return (
    <Dialog
      open
      onClose={onClose}
      title={t('discount.title')}
      size="md"
      footer={
        <>
          {discount && (
            <Button variant="ghost" className="mr-auto text-red-600" onClick={() => onApply(null)}>
              {t('discount.remove')}
            </Button>
          )}
          <Button
            disabled={!usable}
            onClick={() => usable && onApply({ type, value })}
            data-testid="discount-apply"
          >
            {t('discount.apply')}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4" data-testid="discount-dialog">
        <SegmentedControl
          value={type}
          onChange={setType}
          options={[
            { value: 'percent', label: t('discount.percent') },
            { value: 'amount', label: t('discount.amount') },
          ]}
        />
        {type === 'percent' ? (
          <>
            <Field label={t('discount.value')}>
              {({ id }) => (
                <div className="flex items-center gap-2">
                  <TextInput
                    id={id}
                    inputMode="decimal"
                    value={percent}
                    onChange={(event) => setPercent(event.target.value)}
                    invalid={percent.trim() !== '' && parsePercent(percent) === null}
                    data-autofocus
                    data-testid="discount-percent"
                  />
                  <span className="font-semibold text-slate-500">%</span>
                </div>
              )}
            </Field>
            <div className="flex flex-wrap gap-2">
              {PERCENT_CHIPS.map((chip) => (
                <Chip
                  key={chip}
                  selected={parsePercent(percent) === chip}
                  onClick={() => setPercent(String(chip))}
                >
                  {chip}%
                </Chip>
              ))}
            </div>
          </>
        ) : (
          <>
            <Field label={t('discount.value')}>
              {({ id }) => (
                <MoneyInput id={id} value={amount} onChange={setAmount} data-autofocus />
              )}
            </Field>
            <div className="flex flex-wrap gap-2">
              {AMOUNT_CHIPS.map((chip) => (
                <Chip key={chip} selected={amount === chip} onClick={() => setAmount(chip)}>
                  {formatMoney(chip)}
                </Chip>
              ))}
            </div>
            {amount !== null && amount > subtotal && (
              <p className="text-sm text-amber-700 dark:text-amber-300">{t('discount.capped')}</p>
            )}
          </>
        )}
        {preview?.ok && (
          <p
            className="text-base font-semibold text-emerald-700 dark:text-emerald-300"
            data-testid="discount-preview"
          >
            {t('discount.preview', { amount: formatMoney(preview.value) })}
          </p>
        )}
      </div>
    </Dialog>
  );
}
