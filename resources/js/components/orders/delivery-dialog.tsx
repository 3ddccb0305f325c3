import { type FormEvent, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { Field, TextInput } from '@/components/ui/inputs';
import type { Order } from '@/components/orders/order-types';
import { sourceLabel, type Translate } from '@/lib/format';

export const DELIVERY_REF_MAX = 40;
export const DRIVER_NAME_MAX = 60;
export const DRIVER_PLATE_MAX = 16;

/** "b1234xyz" → "B 1234 XYZ"; a plate of another shape keeps its cleaned text. */
export function normalizePlate(text: string): string {
  const cleaned = text
    .toUpperCase()
    .replace(/[^A-Z0-9 ]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  const match = /^([A-Z]{1,2}) ?(\d{1,4}) ?([A-Z]{0,3})$/.exec(cleaned);
  if (!match) return cleaned;
  return [match[1], match[2], match[3]].filter(Boolean).join(' ');
}

export type DeliveryBody = { ref: string; driver_name: string; driver_plate: string };

export function deliveryBody(ref: string, driverName: string, plate: string): DeliveryBody {
  return { ref: ref.trim(), driver_name: driverName.trim(), driver_plate: normalizePlate(plate) };
}

/** Opened for one order; the parent mounts it afresh each time, so it starts from the order. */
export function DeliveryDialog({
  order,
  loading,
  onSave,
  onClose,
}: {
  order: Pick<
    Order,
    | 'delivery_ref'
    | 'driver_name'
    | 'driver_plate'
    | 'source_code'
    | 'source_name'
    | 'source_is_marketplace'
  >;
  loading: boolean;
  onSave: (body: DeliveryBody) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation('pos');
  const [ref, setRef] = useState(order.delivery_ref ?? '');
  const [driverName, setDriverName] = useState(order.driver_name ?? '');
  const [plate, setPlate] = useState(order.driver_plate ?? '');
  const hadDetails = Boolean(order.delivery_ref || order.driver_name || order.driver_plate);
  const hint = order.source_is_marketplace
    ? t('delivery.hintMarketplace', {
        source: sourceLabel(t as Translate, { code: order.source_code, name: order.source_name }),
      })
    : t('delivery.hint');

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (!loading) onSave(deliveryBody(ref, driverName, plate));
  };

  return (
    <Dialog
      open
      onClose={onClose}
      dismissible={!loading}
      size="sm"
      title={t('delivery.title')}
      footer={
        <>
          {hadDetails && (
            <Button
              variant="ghost"
              className="mr-auto text-red-600 dark:text-red-400"
              onClick={() => onSave({ ref: '', driver_name: '', driver_plate: '' })}
              disabled={loading}
            >
              {t('delivery.remove')}
            </Button>
          )}
          <Button variant="outline" onClick={onClose} disabled={loading}>
            {t('common:actions.cancel')}
          </Button>
          <Button onClick={() => submit()} loading={loading}>
            {t('common:actions.save')}
          </Button>
        </>
      }
    >
      <form onSubmit={submit} noValidate className="flex flex-col gap-4">
        <Field label={t('delivery.orderCode')} hint={hint}>
          {({ id, describedBy }) => (
            <TextInput
              id={id}
              value={ref}
              maxLength={DELIVERY_REF_MAX}
              aria-describedby={describedBy}
              onChange={(event) => setRef(event.target.value)}
              autoComplete="off"
              data-autofocus
            />
          )}
        </Field>
        <Field label={t('delivery.driverName')}>
          {({ id }) => (
            <TextInput
              id={id}
              value={driverName}
              maxLength={DRIVER_NAME_MAX}
              onChange={(event) => setDriverName(event.target.value)}
              autoComplete="off"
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
              autoComplete="off"
              autoCapitalize="characters"
            />
          )}
        </Field>
        <button type="submit" className="hidden" aria-hidden="true" tabIndex={-1} />
      </form>
    </Dialog>
  );
}
