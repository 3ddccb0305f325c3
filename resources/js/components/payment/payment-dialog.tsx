import {
  Banknote,
  CreditCard,
  Delete,
  Landmark,
  QrCode,
  ShoppingBag,
  Wallet,
  type LucideIcon,
} from 'lucide-react';
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import {
  amountDue,
  buildPaymentBody,
  canConfirm,
  CARD_TYPES,
  defaultMethod,
  EWALLET_PROVIDERS,
  offeredMethods,
  type PaymentBody,
  type PaymentMethod,
  type PaymentRecordLike,
  type PaymentSource,
  pressKeypad,
  quickCashAmounts,
  REFERENCE_MAX,
} from '@/components/payment/payment-rules';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { Chip, Field, TextInput } from '@/components/ui/inputs';
import { MoneyInput } from '@/components/ui/money-input';
import { cn } from '@/lib/cn';
import { formatMoney, sourceLabel } from '@/lib/format';
import { i18n, translateError } from '@/lib/i18n';
import { sendAction } from '@/lib/idempotency';
import { toast } from '@/stores/toasts';

const methodIcons: Record<PaymentMethod, LucideIcon> = {
  cash: Banknote,
  qris: QrCode,
  bank_transfer: Landmark,
  ewallet: Wallet,
  card: CreditCard,
  marketplace: ShoppingBag,
};

export type PaymentFormProps = {
  open: boolean;
  /** What this payment must cover, in whole rupiah. */
  due: number;
  /** The order's source; a marketplace source offers (and defaults to) "paid via marketplace". */
  source: PaymentSource | null;
  sending: boolean;
  onSubmit: (body: PaymentBody) => void;
  onClose: () => void;
  /** A line under the title naming what is paid ("Order #12"). */
  description?: string;
};

/**
 * The payment dialog itself: it collects one payment body for the amount due and hands it to
 * the caller, which sends it with the order it belongs to (a new order or a payment of a bill).
 */
export function PaymentForm(props: PaymentFormProps) {
  // A fresh form every time the dialog opens, so a previous order's cash never carries over.
  return props.open ? <PaymentFormBody {...props} /> : null;
}

function PaymentFormBody({
  due,
  source,
  sending,
  onSubmit,
  onClose,
  description,
}: PaymentFormProps) {
  const { t } = useTranslation('pos');
  const marketplace = Boolean(source?.is_marketplace);
  const methods = offeredMethods(marketplace);
  const [method, setMethod] = useState<PaymentMethod>(defaultMethod(marketplace));
  const [received, setReceived] = useState<number | null>(null);
  const [provider, setProvider] = useState<string | null>(null);
  const [cardType, setCardType] = useState<string>('debit');
  const [reference, setReference] = useState('');

  const body = buildPaymentBody({ method, received, provider, cardType, reference }, due, source);
  const enabled = canConfirm(body, due, source);
  const quick = useMemo(() => quickCashAmounts(due), [due]);
  const translate = (key: string, options?: Record<string, unknown>) => t(key, options ?? {});
  const sourceName = source ? sourceLabel(translate, source) : '';

  const chooseMethod = (next: PaymentMethod) => {
    setMethod(next);
    setReference('');
  };

  const submit = () => {
    if (enabled && !sending) onSubmit(body);
  };

  const referenceField = (label: string) => (
    <Field label={label}>
      {({ id }) => (
        <TextInput
          id={id}
          value={reference}
          maxLength={REFERENCE_MAX}
          onChange={(event) => setReference(event.target.value.slice(0, REFERENCE_MAX))}
          placeholder={t('payment.optional')}
          autoComplete="off"
        />
      )}
    </Field>
  );

  return (
    <Dialog
      open
      onClose={onClose}
      dismissible={!sending}
      size="lg"
      title={t('payment.title')}
      description={description}
      footer={
        <Button
          size="lg"
          className="w-full"
          disabled={!enabled}
          loading={sending}
          onClick={submit}
          data-testid="payment-confirm"
        >
          {t('payment.confirm', { amount: formatMoney(due) })}
        </Button>
      }
    >
      {/* A form, so Enter in the cash or reference field confirms like the button does. */}
      <form
        className="flex flex-col gap-4"
        data-testid="payment-dialog"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <button type="submit" hidden tabIndex={-1} aria-hidden="true" />
        <div className="flex items-baseline justify-between rounded-2xl bg-slate-50 px-4 py-3 dark:bg-slate-800/60">
          <span className="text-sm text-slate-600 dark:text-slate-300">
            {t('payment.amountDue')}
          </span>
          <span className="text-2xl font-bold tabular-nums" data-testid="payment-due">
            {formatMoney(due)}
          </span>
        </div>

        <div
          role="radiogroup"
          aria-label={t('payment.method')}
          className="grid grid-cols-2 gap-2 sm:grid-cols-3"
        >
          {methods.map((candidate) => {
            const Icon = methodIcons[candidate];
            return (
              <button
                key={candidate}
                type="button"
                role="radio"
                aria-checked={candidate === method}
                onClick={() => chooseMethod(candidate)}
                className={cn(
                  'flex min-h-12 items-center gap-2 rounded-xl border px-3 py-2 text-left text-sm font-semibold',
                  candidate === method
                    ? 'border-brand-600 bg-brand-50 text-brand-700 dark:bg-brand-500/15 dark:text-brand-100'
                    : 'border-slate-200 hover:bg-slate-50 dark:border-slate-700 dark:hover:bg-slate-800',
                )}
              >
                <Icon className="size-4 shrink-0" />
                <span>{t(`common:paymentMethods.${candidate}`)}</span>
              </button>
            );
          })}
        </div>

        {method === 'cash' && (
          <CashFields due={due} quick={quick} received={received} onReceived={setReceived} />
        )}
        {method === 'qris' && (
          <>
            <p className="text-sm text-slate-600 dark:text-slate-300">{t('payment.qrisHint')}</p>
            {referenceField(t('payment.qrisReference'))}
          </>
        )}
        {method === 'bank_transfer' && (
          <>
            <p className="text-sm text-slate-600 dark:text-slate-300">
              {t('payment.transferHint')}
            </p>
            {referenceField(t('payment.transferReference'))}
          </>
        )}
        {method === 'ewallet' && (
          <>
            <div className="flex flex-col gap-1.5">
              <span className="text-sm font-medium">{t('payment.provider')}</span>
              <div className="flex flex-wrap gap-2">
                {EWALLET_PROVIDERS.map((candidate) => (
                  <Chip
                    key={candidate}
                    selected={provider === candidate}
                    onClick={() => setProvider(candidate)}
                  >
                    {t(`common:ewallets.${candidate}`)}
                  </Chip>
                ))}
              </div>
            </div>
            {referenceField(t('payment.reference'))}
          </>
        )}
        {method === 'card' && (
          <>
            <div className="flex flex-col gap-1.5">
              <span className="text-sm font-medium">{t('payment.cardType')}</span>
              <div className="flex flex-wrap gap-2">
                {CARD_TYPES.map((candidate) => (
                  <Chip
                    key={candidate}
                    selected={cardType === candidate}
                    onClick={() => setCardType(candidate)}
                  >
                    {t(`common:cardTypes.${candidate}`)}
                  </Chip>
                ))}
              </div>
            </div>
            {referenceField(t('payment.cardReference'))}
          </>
        )}
        {method === 'marketplace' && (
          <p className="text-sm text-slate-600 dark:text-slate-300">
            {t('payment.marketplaceHint', { source: sourceName })}
          </p>
        )}
      </form>
    </Dialog>
  );
}

const KEYPAD = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '000', '0', 'back'];

function CashFields({
  due,
  quick,
  received,
  onReceived,
}: {
  due: number;
  quick: number[];
  received: number | null;
  onReceived: (value: number | null) => void;
}) {
  const { t } = useTranslation('pos');
  const difference = received === null ? null : received - due;
  return (
    <div className="flex flex-col gap-3">
      <Field label={t('payment.cashReceived')}>
        {({ id }) => (
          <MoneyInput
            id={id}
            value={received}
            onChange={onReceived}
            data-autofocus
            data-testid="cash-received"
          />
        )}
      </Field>
      <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">
        {quick.map((amount, index) => (
          <button
            key={amount}
            type="button"
            aria-pressed={received === amount}
            onClick={() => onReceived(amount)}
            className={cn(
              'flex h-14 flex-col items-center justify-center rounded-xl border px-2 font-semibold tabular-nums',
              received === amount
                ? 'border-brand-600 bg-brand-600 text-white'
                : 'border-slate-300 hover:bg-slate-50 dark:border-slate-600 dark:hover:bg-slate-800',
            )}
          >
            {index === 0 && (
              <span className="text-[11px] leading-tight font-medium">{t('payment.exact')}</span>
            )}
            <span className="text-sm">{formatMoney(amount)}</span>
          </button>
        ))}
      </div>
      {difference !== null && (
        <div
          data-testid="cash-difference"
          className={cn(
            'flex items-baseline justify-between rounded-2xl px-4 py-2.5 font-semibold',
            difference >= 0
              ? 'bg-emerald-50 text-emerald-800 dark:bg-emerald-500/15 dark:text-emerald-100'
              : 'bg-red-50 text-red-800 dark:bg-red-500/15 dark:text-red-100',
          )}
        >
          <span>{difference >= 0 ? t('payment.change') : t('payment.short')}</span>
          <span className="text-xl tabular-nums">{formatMoney(Math.abs(difference))}</span>
        </div>
      )}
      <div className="grid grid-cols-3 gap-2">
        {KEYPAD.map((key) => (
          <button
            key={key}
            type="button"
            onClick={() => onReceived(pressKeypad(received, key))}
            aria-label={key === 'back' ? t('payment.deleteDigit') : key}
            className="flex h-11 items-center justify-center rounded-xl bg-slate-100 text-lg font-semibold hover:bg-slate-200 dark:bg-slate-800 dark:hover:bg-slate-700"
          >
            {key === 'back' ? <Delete className="size-5" /> : key}
          </button>
        ))}
      </div>
    </div>
  );
}

export type PayableOrder = {
  id: number;
  number: number | string;
  total: number;
  payments?: PaymentRecordLike[] | null;
  source_code?: string | null;
  source_name?: string | null;
  source_is_marketplace?: boolean;
};

export type PaymentDialogProps = {
  /** The order or open bill to pay; null keeps the dialog closed. */
  order: PayableOrder | null;
  onClose: () => void;
  /** Called with the paid order the server hands back (the flash value `paidOrder`). */
  onPaid: (paid: unknown) => void;
  /** Props to reload with the answer (a partial reload); all of the page's props when absent. */
  only?: string[];
  /** Called with the field errors when the server refuses the payment, after the error toast. */
  onRefused?: (errors: Record<string, string>) => void;
  /** A line under the title naming what is paid ("Order #12"). */
  description?: string;
};

/** The first field error as a text for a toast. */
export function firstErrorText(errors: Record<string, string>): string {
  const first = Object.values(errors)[0];
  // Without any error text the general one, never the bare word "generic".
  return translateError(first) || i18n.t('common:errors.generic');
}

/** Pays an existing order (POST /orders/{order}/payments) through the payment dialog. */
export function PaymentDialog({
  order,
  onClose,
  onPaid,
  only,
  onRefused,
  description,
}: PaymentDialogProps) {
  const [sending, setSending] = useState(false);
  const source: PaymentSource | null = order
    ? {
        code: order.source_code ?? null,
        name: order.source_name ?? '',
        is_marketplace: Boolean(order.source_is_marketplace),
      }
    : null;

  const send = (body: PaymentBody) => {
    if (!order) return;
    setSending(true);
    let paid: unknown = null;
    sendAction('post', `/orders/${order.id}/payments`, body, {
      preserveScroll: true,
      preserveState: true,
      ...(only ? { only } : {}),
      onFlash: (flash) => {
        const value = (flash as Record<string, unknown> | undefined)?.paidOrder;
        if (value) paid = value;
      },
      onSuccess: () => {
        if (paid) onPaid(paid);
      },
      onError: (errors) => {
        toast.error(firstErrorText(errors as Record<string, string>));
        onRefused?.(errors as Record<string, string>);
      },
      onFinish: () => setSending(false),
    });
  };

  return (
    <PaymentForm
      open={order !== null}
      due={order ? amountDue(order) : 0}
      source={source}
      sending={sending}
      onSubmit={send}
      onClose={onClose}
      description={description}
    />
  );
}
