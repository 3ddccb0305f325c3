import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { OrderSource } from '@/components/pos/menu-types';
import {
  DELIVERY_REF_MAX,
  DRIVER_NAME_MAX,
  DRIVER_PLATE_MAX,
  normalizePlate,
  parsePercent,
  percentText,
} from '@/components/pos/order-fields';
import { SourceBadge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { Chip, Field, SegmentedControl, TextInput } from '@/components/ui/inputs';
import { MoneyInput } from '@/components/ui/money-input';
import { cn } from '@/lib/cn';
import { formatMoney, sourceLabel } from '@/lib/format';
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

export type DeliveryDetails = { deliveryRef: string; driverName: string; driverPlate: string };

export function DeliveryDialog({
  details,
  source,
  onSave,
  onClose,
}: {
  details: DeliveryDetails;
  source: OrderSource | null;
  onSave: (details: DeliveryDetails) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation('pos');
  const [ref, setRef] = useState(details.deliveryRef);
  const [driver, setDriver] = useState(details.driverName);
  const [plate, setPlate] = useState(details.driverPlate);
  const hint = source?.is_marketplace
    ? t('delivery.hintMarketplace', {
        source: sourceLabel((key, options) => t(key, options ?? {}), source),
      })
    : t('delivery.hint');
  const save = () =>
    onSave({
      deliveryRef: ref.trim(),
      driverName: driver.trim(),
      driverPlate: normalizePlate(plate),
    });
  return (
    <Dialog
      open
      onClose={onClose}
      title={t('delivery.title')}
      size="md"
      footer={
        <>
          <Button
            variant="ghost"
            className="mr-auto text-red-600"
            onClick={() => onSave({ deliveryRef: '', driverName: '', driverPlate: '' })}
          >
            {t('delivery.remove')}
          </Button>
          <Button onClick={save} data-testid="delivery-save">
            {t('common:actions.save')}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-3">
        <Field label={t('delivery.orderCode')} hint={hint}>
          {({ id, describedBy }) => (
            <TextInput
              id={id}
              aria-describedby={describedBy}
              value={ref}
              maxLength={DELIVERY_REF_MAX}
              onChange={(event) => setRef(event.target.value)}
              data-autofocus
            />
          )}
        </Field>
        <Field label={t('delivery.driverName')}>
          {({ id }) => (
            <TextInput
              id={id}
              value={driver}
              maxLength={DRIVER_NAME_MAX}
              onChange={(event) => setDriver(event.target.value)}
            />
          )}
        </Field>
        <Field label={t('delivery.plate')}>
          {({ id }) => (
            <TextInput
              id={id}
              value={plate}
              maxLength={DRIVER_PLATE_MAX}
              onChange={(event) => setPlate(event.target.value.toUpperCase())}
              autoCapitalize="characters"
            />
          )}
        </Field>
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
