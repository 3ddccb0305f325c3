import { Link } from '@inertiajs/react';
import { Ban, ChefHat, CreditCard, Plus, StepForward } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PaymentDialog } from '@/components/payment/payment-dialog';
import { useChecker } from '@/components/receipt/checker';
import { ReceiptActions } from '@/components/receipt/receipt-actions';
import { Button } from '@/components/ui/button';
import { CancelOrderDialog } from '@/components/orders/cancel-order-dialog';
import { CustomerDialog } from '@/components/orders/customer-dialog';
import { DeliveryDialog } from '@/components/orders/delivery-dialog';
import { OrderDetails } from '@/components/orders/order-details';
import {
  canAddItems,
  canBeCancelled,
  currentRound,
  nextStatus,
} from '@/components/orders/order-rules';
import type { OrderWithDetails, RoundStatus } from '@/components/orders/order-types';
import type { OrderRequest } from '@/components/orders/use-order-request';
import { type DateFormatters, roundLabel, type Translate } from '@/lib/format';
import type { Outlet } from '@/lib/page-props';
import { toast } from '@/stores/toasts';

const stepLabels: Record<Exclude<RoundStatus, 'new'>, string> = {
  preparing: 'actions.startPreparing',
  ready: 'actions.markReady',
  completed: 'actions.complete',
};

export type StepOffer = { round: number; from: RoundStatus; to: Exclude<RoundStatus, 'new'> };

/** The move the step button offers: the current round, one status forward. */
export function stepOffer(order: OrderWithDetails): StepOffer | null {
  if (order.status === 'cancelled') return null;
  const round = currentRound(order.rounds);
  const to = round ? nextStatus(round.status) : null;
  if (!round || !to || to === 'new') return null;
  return { round: round.number, from: round.status, to };
}

type Dialogs = 'payment' | 'cancel' | 'customer' | 'delivery' | null;

/** The details of the chosen order with everything staff can do to it. */
export function OrderPanel({
  order,
  outlet,
  permissions,
  dates,
  request,
}: {
  order: OrderWithDetails;
  outlet: Outlet | undefined;
  permissions: readonly string[];
  dates: DateFormatters;
  request: OrderRequest;
}) {
  const { t } = useTranslation('orders');
  const [dialog, setDialog] = useState<Dialogs>(null);
  const checker = useChecker();
  const can = (permission: string) => permissions.includes(permission);
  const { busy, send } = request;
  const kitchenEnabled = outlet?.kitchen_enabled !== false;
  const cancelled = order.status === 'cancelled';

  const offersPayment = !cancelled && order.payment_status === 'unpaid' && can('payments.record');
  const offersAddItems = canAddItems(order) && can('pos.use');
  const step = can('orders.updateStatus') ? stepOffer(order) : null;
  const offersCancel = canBeCancelled(order, outlet) && can('orders.cancel');
  const severalRounds = order.rounds.length > 1;

  const moveStep = () => {
    if (!step) return;
    send(
      'step',
      'put',
      `/orders/${order.id}/status`,
      { to: step.to, expected_status: step.from, round: step.round },
      {
        onSuccess: (page) => {
          const moved = (page.props as { selected?: OrderWithDetails | null }).selected;
          const status = moved?.status ?? step.to;
          toast.success(
            t('actions.moved', { number: order.number, status: t(`common:orderStatus.${status}`) }),
          );
        },
      },
    );
  };

  const cancelOrder = (reason: string) => {
    send(
      'cancel',
      'post',
      `/orders/${order.id}/cancellation`,
      { reason, expected_status: order.status },
      {
        onSuccess: () => {
          setDialog(null);
          // The kitchen without a screen learns of the cancellation from its printer.
          void checker.printCancellation(order, reason);
        },
      },
    );
  };

  const actions = (offersPayment || offersAddItems || step || offersCancel) && (
    <div className="flex flex-col gap-2" data-testid="order-actions">
      {step && (
        <Button
          size="lg"
          variant={step.to === 'completed' ? 'success' : 'primary'}
          onClick={moveStep}
          loading={busy === 'step'}
          disabled={busy !== null && busy !== 'step'}
          data-testid="step-button"
        >
          <StepForward className="size-5" aria-hidden="true" />
          {t(stepLabels[step.to])}
          {severalRounds && ` · ${roundLabel(t as Translate, step.round)}`}
        </Button>
      )}
      <div className="grid grid-cols-1 gap-2 sm:grid-cols-2">
        {offersPayment && (
          <Button
            variant="outline"
            onClick={() => setDialog('payment')}
            disabled={busy !== null}
            data-testid="take-payment"
          >
            <CreditCard className="size-4" aria-hidden="true" />
            {t('actions.takePayment')}
          </Button>
        )}
        {offersAddItems &&
          (busy !== null ? (
            <Button variant="outline" disabled>
              <Plus className="size-4" aria-hidden="true" />
              {t('actions.addItems')}
            </Button>
          ) : (
            <Link
              href={`/pos?tambah=${order.id}`}
              className="inline-flex h-10 items-center justify-center gap-2 rounded-xl border border-slate-300 bg-white px-4 text-sm font-semibold text-slate-900 hover:bg-slate-50 dark:border-slate-600 dark:bg-transparent dark:text-slate-100 dark:hover:bg-slate-800"
            >
              <Plus className="size-4" aria-hidden="true" />
              {t('actions.addItems')}
            </Link>
          ))}
        {offersCancel && (
          <Button
            variant="outline"
            className="text-red-600 sm:col-span-2 dark:text-red-400"
            onClick={() => setDialog('cancel')}
            disabled={busy !== null}
            data-testid="cancel-order"
          >
            <Ban className="size-4" aria-hidden="true" />
            {t('actions.cancel')}
          </Button>
        )}
      </div>
    </div>
  );

  return (
    <>
      <OrderDetails
        order={order}
        dates={dates}
        canEditDetails={can('pos.use') || can('orders.updateStatus')}
        onEditCustomer={() => setDialog('customer')}
        onEditDelivery={() => setDialog('delivery')}
        actions={actions || undefined}
        itemsExtra={
          checker.enabled && !cancelled ? (
            <Button
              variant="outline"
              size="sm"
              className="self-start"
              onClick={() => void checker.reprint(order)}
              data-testid="reprint-checker"
            >
              <ChefHat className="size-4" aria-hidden="true" />
              {t('details.reprintChecker')}
            </Button>
          ) : undefined
        }
        receipt={cancelled ? undefined : <ReceiptActions order={order} />}
      />

      <PaymentDialog
        order={dialog === 'payment' && offersPayment ? order : null}
        description={t('actions.paymentFor', { number: order.number })}
        onClose={() => setDialog(null)}
        onPaid={() => {
          setDialog(null);
          toast.success(t('actions.paymentRecorded'));
        }}
      />
      {dialog === 'cancel' && (
        <CancelOrderDialog
          open
          order={order}
          kitchenEnabled={kitchenEnabled}
          loading={busy === 'cancel'}
          onConfirm={cancelOrder}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === 'customer' && (
        <CustomerDialog
          order={order}
          loading={busy === 'customer'}
          onSave={(body) =>
            send('customer', 'put', `/orders/${order.id}/customer`, body, {
              onSuccess: () => setDialog(null),
            })
          }
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === 'delivery' && (
        <DeliveryDialog
          details={{
            deliveryRef: order.delivery_ref ?? '',
            driverName: order.driver_name ?? '',
            driverPlate: order.driver_plate ?? '',
          }}
          source={{
            code: order.source_code,
            name: order.source_name,
            is_marketplace: order.source_is_marketplace,
          }}
          loading={busy === 'delivery'}
          onSave={(details) =>
            send(
              'delivery',
              'put',
              `/orders/${order.id}/delivery`,
              {
                ref: details.deliveryRef,
                driver_name: details.driverName,
                driver_plate: details.driverPlate,
              },
              { onSuccess: () => setDialog(null) },
            )
          }
          onClose={() => setDialog(null)}
        />
      )}
    </>
  );
}
