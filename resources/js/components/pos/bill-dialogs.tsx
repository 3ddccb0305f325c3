import { Bike, CircleCheck, ReceiptText, ShoppingBag, Utensils } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { amountDue } from '@/components/payment/payment-rules';
import type { OrderRecord } from '@/components/pos/menu-types';
import { ReceiptActions, type ReceiptActionsProps } from '@/components/receipt/receipt-actions';
import { OrderStatusBadge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { EmptyState } from '@/components/ui/card';
import { Dialog } from '@/components/ui/dialog';
import {
  dateFormatters,
  formatMoney,
  orderTypeLabel,
  paymentLabel,
  roundLabel,
  type Translate,
} from '@/lib/format';

const typeIcons = { dine_in: Utensils, takeaway: ShoppingBag, delivery: Bike };

export function OpenBillsDialog({
  bills,
  canTakePayment,
  timezone,
  onAddItems,
  onPay,
  onClose,
}: {
  bills: OrderRecord[];
  canTakePayment: boolean;
  timezone?: string;
  onAddItems: (bill: OrderRecord) => void;
  onPay: (bill: OrderRecord) => void;
  onClose: () => void;
}) {
  const { t, i18n } = useTranslation('pos');
  const format = dateFormatters(i18n.language, timezone);
  return (
    <Dialog open onClose={onClose} title={t('openBills.title')} size="xl">
      {bills.length === 0 ? (
        <EmptyState
          icon={<ReceiptText className="size-10" />}
          title={t('openBills.empty')}
          text={t('openBills.emptyText')}
          className="py-10"
        />
      ) : (
        <ul className="flex flex-col gap-2" data-testid="open-bills">
          {bills.map((bill) => {
            const Icon = typeIcons[bill.type] ?? ShoppingBag;
            const additions = Math.max(0, (bill.rounds?.length ?? 1) - 1);
            const count = (bill.items ?? []).reduce((sum, item) => sum + item.quantity, 0);
            return (
              <li
                key={bill.id}
                className="flex flex-wrap items-center gap-3 rounded-2xl border border-slate-200 p-3 dark:border-slate-700"
                data-testid="open-bill"
                data-number={bill.number}
              >
                <span className="flex size-11 shrink-0 items-center justify-center rounded-xl bg-slate-100 text-sm font-bold dark:bg-slate-800">
                  {bill.table_number ? bill.table_number : <Icon className="size-5" />}
                </span>
                <div className="min-w-0 flex-1">
                  <div className="flex flex-wrap items-center gap-2">
                    <span className="font-bold">
                      {t('common:orderNumber', { number: bill.number })}
                    </span>
                    <OrderStatusBadge status={bill.status} />
                    {additions > 0 && (
                      <span className="text-xs font-semibold text-brand-700 dark:text-brand-300">
                        {t('openBills.additions', { count: additions })}
                      </span>
                    )}
                  </div>
                  <div className="text-sm text-slate-600 dark:text-slate-300">
                    {format.time(bill.created_at)} · {t('common:items', { count })}
                    {bill.customer_name ? ` · ${bill.customer_name}` : ''}
                  </div>
                </div>
                <span className="font-bold tabular-nums">{formatMoney(bill.total)}</span>
                <div className="flex w-full gap-2 sm:w-auto">
                  <Button
                    variant="outline"
                    size="sm"
                    className="flex-1 whitespace-nowrap"
                    onClick={() => onAddItems(bill)}
                  >
                    {t('openBills.addItems')}
                  </Button>
                  {canTakePayment && (
                    <Button
                      size="sm"
                      className="flex-1"
                      onClick={() => onPay(bill)}
                      data-testid="bill-pay"
                    >
                      {t('openBills.pay')}
                    </Button>
                  )}
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </Dialog>
  );
}

export type SuccessState = { kind: 'placed' | 'paid'; order: OrderRecord };

export function SuccessDialog({
  state,
  kitchen,
  onClose,
}: {
  state: SuccessState;
  kitchen: boolean;
  onClose: () => void;
}) {
  const { t } = useTranslation('pos');
  const translate: Translate = (key, options) => t(key, options ?? {});
  const { order, kind } = state;
  const succeeded = (order.payments ?? []).filter((payment) => payment.status === 'succeeded');
  const payment = succeeded[succeeded.length - 1] ?? null;
  const paid = order.payment_status === 'paid';
  return (
    <Dialog
      open
      onClose={onClose}
      size="md"
      title={
        <span className="flex items-center gap-2" data-testid="success-title">
          <CircleCheck className="size-6 text-emerald-600" />
          {kind === 'placed'
            ? t('success.created', { number: order.number })
            : t('success.billPaid', { number: order.number })}
        </span>
      }
      footer={
        <Button
          size="lg"
          className="w-full"
          onClick={onClose}
          data-autofocus
          data-testid="new-order"
        >
          {t('success.newOrder')}
        </Button>
      }
    >
      <div className="flex flex-col gap-3" data-testid="success-dialog">
        {kind === 'placed' && (
          <p className="text-sm text-slate-600 dark:text-slate-300">
            {kitchen ? t('success.sentToKitchen') : t('success.readyToHandOver')}
          </p>
        )}
        <p className="font-semibold" data-testid="success-payment">
          {paid && payment
            ? t('success.paid', { method: paymentLabel(translate, payment) })
            : t('success.unpaid')}
        </p>
        {payment && (payment.change_amount ?? 0) > 0 && (
          <div
            className="flex items-baseline justify-between rounded-2xl bg-emerald-50 px-4 py-3 text-emerald-900 dark:bg-emerald-500/15 dark:text-emerald-100"
            data-testid="success-change"
          >
            <span className="font-semibold">{t('success.change')}</span>
            <span className="text-2xl font-bold tabular-nums">
              {formatMoney(payment.change_amount ?? 0)}
            </span>
          </div>
        )}
        {order.receipt_token && (
          <ReceiptActions order={order as unknown as ReceiptActionsProps['order']} />
        )}
      </div>
    </Dialog>
  );
}

export function RoundDialog({
  bill,
  kitchen,
  canTakePayment,
  onPay,
  onClose,
}: {
  bill: OrderRecord;
  kitchen: boolean;
  canTakePayment: boolean;
  onPay: () => void;
  onClose: () => void;
}) {
  const { t } = useTranslation('pos');
  const translate: Translate = (key, options) => t(key, options ?? {});
  const highest = Math.max(1, ...(bill.rounds ?? []).map((round) => round.number));
  const round = roundLabel(translate, highest);
  return (
    <Dialog
      open
      onClose={onClose}
      size="md"
      title={
        <span data-testid="round-title">
          {kitchen ? t('roundSent', { round }) : t('roundAdded', { round })}
        </span>
      }
      footer={
        <>
          <Button variant="outline" onClick={onClose} data-autofocus>
            {t('common:actions.done')}
          </Button>
          {canTakePayment && (
            <Button onClick={onPay} data-testid="round-pay">
              {t('payTotal', { total: formatMoney(amountDue(bill)) })}
            </Button>
          )}
        </>
      }
    >
      <div className="flex items-baseline justify-between gap-3">
        <span className="text-slate-600 dark:text-slate-300">
          {t('common:orderNumber', { number: bill.number })} · {orderTypeLabel(translate, bill)}
        </span>
        <span className="text-xl font-bold tabular-nums">{formatMoney(bill.total)}</span>
      </div>
    </Dialog>
  );
}
