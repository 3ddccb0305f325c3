import { type FormEvent, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Dialog } from '@/components/ui/dialog';
import { PhoneRow, TextRow } from '@/components/ui/form-row';
import { DetailsFooter } from '@/components/orders/details-footer';
import type { Order } from '@/components/orders/order-types';
import { CUSTOMER_NAME_MAX } from '@/components/pos/order-fields';
import { formatPhone, normalizePhone } from '@/lib/phone';

export type CustomerBody = { name: string; whatsapp: string | null };

/** What the customer form sends: trimmed texts, and no number rather than an empty one. */
export function customerBody(name: string, whatsapp: string): CustomerBody {
  const number = whatsapp.trim();
  return { name: name.trim(), whatsapp: number === '' ? null : number };
}

/** Opened for one order; the parent mounts it afresh each time, so it starts from the order. */
export function CustomerDialog({
  order,
  loading,
  onSave,
  onClose,
}: {
  order: Pick<Order, 'customer_name' | 'customer_whatsapp'>;
  loading: boolean;
  onSave: (body: CustomerBody) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation('orders');
  const [name, setName] = useState(order.customer_name ?? '');
  const [whatsapp, setWhatsapp] = useState(
    order.customer_whatsapp ? formatPhone(order.customer_whatsapp) : '',
  );
  const [phoneFocused, setPhoneFocused] = useState(false);
  const phoneInvalid = whatsapp.trim() !== '' && normalizePhone(whatsapp) === null;
  const hadCustomer = Boolean(order.customer_name || order.customer_whatsapp);

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (loading || phoneInvalid) return;
    onSave(customerBody(name, whatsapp));
  };

  return (
    <Dialog
      open
      onClose={onClose}
      dismissible={!loading}
      size="sm"
      title={t('customer.title')}
      footer={
        <DetailsFooter
          removeLabel={t('customer.remove')}
          onRemove={hadCustomer ? () => onSave({ name: '', whatsapp: null }) : undefined}
          onCancel={onClose}
          onSave={() => submit()}
          loading={loading}
          saveDisabled={phoneInvalid}
        />
      }
    >
      <form onSubmit={submit} noValidate className="flex flex-col gap-4">
        <TextRow
          label={t('customer.name')}
          value={name}
          maxLength={CUSTOMER_NAME_MAX}
          onChange={(event) => setName(event.target.value)}
          autoComplete="off"
          data-autofocus
        />
        <PhoneRow
          label={t('customer.whatsapp')}
          error={phoneInvalid && !phoneFocused ? t('common:errors.INVALID_PHONE') : undefined}
          value={whatsapp}
          onFocus={() => setPhoneFocused(true)}
          onBlur={() => setPhoneFocused(false)}
          onChange={(event) => setWhatsapp(event.target.value)}
          autoComplete="off"
        />
        {/* Enter in either field saves. */}
        <button type="submit" className="hidden" aria-hidden="true" tabIndex={-1} />
      </form>
    </Dialog>
  );
}
