import { type FormEvent, useState } from 'react';
import { useTranslation } from 'react-i18next';
import {
  DELIVERY_REF_MAX,
  DRIVER_NAME_MAX,
  DRIVER_PLATE_MAX,
  normalizePlate,
} from '@/components/pos/order-fields';
import { DetailsFooter } from '@/components/orders/details-footer';
import { Dialog } from '@/components/ui/dialog';
import { TextRow } from '@/components/ui/form-row';
import { type SourceLike, sourceLabel, type Translate } from '@/lib/format';

export type DeliveryDetails = { deliveryRef: string; driverName: string; driverPlate: string };

/**
 * The courier's booking code, driver and plate, for the register's cart and for a placed order
 * alike. Mounted afresh for each opening, so it starts from `details`; saves trimmed texts and the
 * plate in its regional form.
 */
export function DeliveryDialog({
  details,
  source,
  loading = false,
  onSave,
  onClose,
}: {
  details: DeliveryDetails;
  source: (SourceLike & { is_marketplace?: boolean }) | null;
  loading?: boolean;
  onSave: (details: DeliveryDetails) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation('pos');
  const [ref, setRef] = useState(details.deliveryRef);
  const [driverName, setDriverName] = useState(details.driverName);
  const [plate, setPlate] = useState(details.driverPlate);
  const hadDetails = Boolean(details.deliveryRef || details.driverName || details.driverPlate);
  const hint = source?.is_marketplace
    ? t('delivery.hintMarketplace', { source: sourceLabel(t as Translate, source) })
    : t('delivery.hint');

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (loading) return;
    onSave({
      deliveryRef: ref.trim(),
      driverName: driverName.trim(),
      driverPlate: normalizePlate(plate),
    });
  };

  return (
    <Dialog
      open
      onClose={onClose}
      dismissible={!loading}
      size="sm"
      title={t('delivery.title')}
      footer={
        <DetailsFooter
          removeLabel={t('delivery.remove')}
          onRemove={
            hadDetails
              ? () => onSave({ deliveryRef: '', driverName: '', driverPlate: '' })
              : undefined
          }
          onCancel={onClose}
          onSave={() => submit()}
          loading={loading}
          saveTestId="delivery-save"
        />
      }
    >
      <form onSubmit={submit} noValidate className="flex flex-col gap-4">
        <TextRow
          label={t('delivery.orderCode')}
          hint={hint}
          value={ref}
          maxLength={DELIVERY_REF_MAX}
          onChange={(event) => setRef(event.target.value)}
          autoComplete="off"
          data-autofocus
        />
        <TextRow
          label={t('delivery.driverName')}
          value={driverName}
          maxLength={DRIVER_NAME_MAX}
          onChange={(event) => setDriverName(event.target.value)}
          autoComplete="off"
        />
        <TextRow
          label={t('delivery.plate')}
          value={plate}
          maxLength={DRIVER_PLATE_MAX}
          onChange={(event) => setPlate(event.target.value.toUpperCase())}
          autoComplete="off"
          autoCapitalize="characters"
        />
        {/* Enter in any field saves. */}
        <button type="submit" className="hidden" aria-hidden="true" tabIndex={-1} />
      </form>
    </Dialog>
  );
}
