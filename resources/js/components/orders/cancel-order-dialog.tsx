import { type FormEvent, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { Chip, Field, TextArea } from '@/components/ui/inputs';
import { paidAmount } from '@/components/orders/order-rules';
import type { OrderWithDetails } from '@/components/orders/order-types';
import { formatMoney } from '@/lib/format';

export const REASON_MAX = 200;
const QUICK_REASONS = ['customer', 'mistake', 'soldOut', 'duplicate'] as const;

export function CancelOrderDialog({
  open,
  order,
  kitchenEnabled,
  loading,
  onConfirm,
  onClose,
}: {
  open: boolean;
  order: OrderWithDetails;
  kitchenEnabled: boolean;
  loading: boolean;
  onConfirm: (reason: string) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation('orders');
  const [reason, setReason] = useState('');
  const [missing, setMissing] = useState(false);
  const paid = paidAmount(order.payments);

  const close = () => {
    setReason('');
    setMissing(false);
    onClose();
  };

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (loading) return;
    const trimmed = reason.trim();
    if (trimmed === '') {
      setMissing(true);
      return;
    }
    onConfirm(trimmed);
  };

  return (
    <Dialog
      open={open}
      onClose={close}
      dismissible={!loading}
      size="md"
      title={t('cancel.title', { number: order.number })}
      description={kitchenEnabled ? t('cancel.kitchen') : t('cancel.noKitchen')}
      footer={
        <>
          <Button variant="outline" onClick={close} disabled={loading}>
            {t('common:actions.cancel')}
          </Button>
          <Button
            variant="danger"
            onClick={() => submit()}
            loading={loading}
            data-testid="confirm-cancel"
          >
            {t('cancel.confirm')}
          </Button>
        </>
      }
    >
      <form onSubmit={submit} className="flex flex-col gap-4" noValidate>
        {order.payment_status === 'paid' && paid > 0 && (
          <p
            data-testid="paid-warning"
            className="rounded-xl border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:border-amber-500/40 dark:bg-amber-500/10 dark:text-amber-100"
          >
            {t('cancel.paid', { amount: formatMoney(paid) })}
          </p>
        )}
        <Field label={t('cancel.reason')} error={missing ? t('cancel.reasonRequired') : undefined}>
          {({ id, describedBy, invalid }) => (
            <TextArea
              id={id}
              aria-describedby={describedBy}
              invalid={invalid}
              value={reason}
              maxLength={REASON_MAX}
              onChange={(event) => {
                setReason(event.target.value);
                if (event.target.value.trim() !== '') setMissing(false);
              }}
              data-autofocus
              rows={3}
            />
          )}
        </Field>
        <div className="flex flex-wrap gap-2">
          {QUICK_REASONS.map((key) => {
            const text = t(`cancel.quick.${key}`);
            return (
              <Chip
                key={key}
                selected={reason.trim() === text}
                onClick={() => {
                  setReason(text);
                  setMissing(false);
                }}
              >
                {text}
              </Chip>
            );
          })}
        </div>
      </form>
    </Dialog>
  );
}
