import { Bike, ChevronRight, Percent, ShoppingBag, Trash2, Utensils, X } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { PricedCartLine, RoundPreview } from '@/components/pos/cart-pricing';
import type { OrderRecord, OrderSource } from '@/components/pos/menu-types';
import { CUSTOMER_NAME_MAX, CUSTOMER_WHATSAPP_MAX, TABLE_MAX } from '@/components/pos/order-fields';
import { RoundRows, TotalsRows } from '@/components/pos/totals-rows';
import { Badge, SourceBadge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { EmptyState } from '@/components/ui/card';
import { SegmentedControl, TextInput } from '@/components/ui/inputs';
import { QuantityStepper } from '@/components/ui/quantity-stepper';
import { cn } from '@/lib/cn';
import { formatMoney, orderTypeLabel, type Translate } from '@/lib/format';
import type { Totals } from '@/lib/pricing';
import { type OrderType, useCart } from '@/stores/cart-store';

export type PanelProps = {
  priced: PricedCartLine[];
  totals: Totals | null;
  round: RoundPreview | null;
  /** The open bill the cart adds to, when it is still open. */
  bill: OrderRecord | null;
  source: OrderSource | null;
  tableBill: OrderRecord | null;
  taxName: string;
  kitchen: boolean;
  canTakePayment: boolean;
  whatsappInvalid: boolean;
  sending: boolean;
  onEditLine: (key: string) => void;
  onChooseSource: () => void;
  onDelivery: () => void;
  onDiscount: () => void;
  onTableBill: (bill: OrderRecord) => void;
  onPayLater: () => void;
  onCharge: () => void;
  onSendRound: () => void;
  onClear: () => void;
  onCancelAddTo: () => void;
};

const typeIcons = { dine_in: Utensils, takeaway: ShoppingBag, delivery: Bike };

export function OrderPanel(props: PanelProps) {
  const { t } = useTranslation('pos');
  const translate: Translate = (key, options) => t(key, options ?? {});
  const cart = useCart();
  const [whatsappFocused, setWhatsappFocused] = useState(false);
  const addTo = cart.addTo;
  const { priced, totals, round, bill } = props;

  const hasProblem = priced.some((line) => line.problem !== null);
  const empty = priced.length === 0;
  const blocked = empty || hasProblem || props.sending;
  const orderBlocked = blocked || !props.source || props.whatsappInvalid;

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="order-panel">
      <div className="flex items-center justify-between gap-2 border-b border-slate-200 px-4 py-3 dark:border-slate-800">
        <h2 className="text-lg font-bold" data-testid="panel-title">
          {addTo ? t('addTo.title', { number: addTo.number }) : t('cart.title')}
        </h2>
        {addTo ? (
          <Button variant="ghost" size="sm" onClick={props.onCancelAddTo}>
            <X className="size-4" />
            {t('common:actions.cancel')}
          </Button>
        ) : (
          !empty && (
            <Button variant="ghost" size="sm" onClick={props.onClear} data-testid="cart-clear">
              <Trash2 className="size-4" />
              {t('cart.clear')}
            </Button>
          )
        )}
      </div>

      <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-4 py-3">
        {addTo ? (
          bill ? (
            <div
              className="rounded-2xl border border-slate-200 p-3 text-sm dark:border-slate-700"
              data-testid="bill-card"
            >
              <div className="flex items-center justify-between gap-2">
                <span className="font-semibold">{orderTypeLabel(translate, bill)}</span>
                <Badge tone="orange">{t('common:paymentStatus.unpaid')}</Badge>
              </div>
              <div className="mt-1 text-slate-600 dark:text-slate-300">
                {t('common:orderNumber', { number: bill.number })} ·{' '}
                {t('common:items', { count: bill.items?.length ?? 0 })}
                {bill.customer_name ? ` · ${bill.customer_name}` : ''}
              </div>
            </div>
          ) : (
            <p
              className="rounded-2xl bg-red-50 p-3 text-sm font-medium text-red-800 dark:bg-red-500/15 dark:text-red-100"
              data-testid="bill-gone"
            >
              {t('addTo.gone', { number: addTo.number })}
            </p>
          )
        ) : (
          <OrderOptions
            {...props}
            whatsappFocused={whatsappFocused}
            onWhatsappFocus={setWhatsappFocused}
          />
        )}

        {empty ? (
          <EmptyState title={t('cart.empty')} text={t('cart.emptyText')} className="py-8" />
        ) : (
          <ul
            className="flex flex-col divide-y divide-slate-100 dark:divide-slate-800"
            data-testid="cart-lines"
          >
            {priced.map((line) => (
              <CartLineRow key={line.line.key} line={line} onEdit={props.onEditLine} />
            ))}
          </ul>
        )}
      </div>

      <div className="flex flex-col gap-3 border-t border-slate-200 px-4 py-3 pb-[max(0.75rem,env(safe-area-inset-bottom))] dark:border-slate-800">
        {hasProblem && (
          <p
            className="text-sm font-medium text-red-600 dark:text-red-400"
            data-testid="cart-blocked"
          >
            {t('cart.blocked')}
          </p>
        )}
        {addTo ? (
          <>
            {round && (
              <RoundRows
                preview={round}
                recalculated={Boolean(
                  bill &&
                  (bill.discount_amount > 0 ||
                    bill.service_charge_rate_bps > 0 ||
                    bill.tax_rate_bps > 0),
                )}
              />
            )}
            <Button
              size="xl"
              className="w-full"
              disabled={blocked || !bill || !round?.totals}
              loading={props.sending}
              onClick={props.onSendRound}
              data-testid="send-round"
            >
              {props.kitchen ? t('addTo.sendToKitchen') : t('addTo.addToBill')}
            </Button>
          </>
        ) : (
          <>
            {!empty && (
              <>
                <button
                  type="button"
                  onClick={props.onDiscount}
                  className="flex items-center justify-between rounded-xl px-1 py-1 text-sm font-medium text-brand-700 hover:bg-slate-50 dark:text-brand-300 dark:hover:bg-slate-800"
                  data-testid="discount-button"
                >
                  <span className="flex items-center gap-2">
                    <Percent className="size-4" />
                    {t('discount.button')}
                  </span>
                  <ChevronRight className="size-4" />
                </button>
                <TotalsRows
                  totals={totals}
                  discountPercent={cart.discount?.type === 'percent' ? cart.discount.value : null}
                  taxName={props.taxName}
                />
              </>
            )}
            <div className="flex gap-2">
              <Button
                variant="outline"
                size="xl"
                className={cn(
                  'text-base whitespace-nowrap',
                  props.canTakePayment ? 'flex-1 px-3' : 'w-full',
                )}
                disabled={orderBlocked || !totals}
                loading={props.sending}
                onClick={props.onPayLater}
                data-testid="pay-later"
              >
                {t('payLater')}
              </Button>
              {props.canTakePayment && (
                <Button
                  size="xl"
                  className="flex-[1.6] px-3 text-base whitespace-nowrap"
                  disabled={orderBlocked || !totals}
                  onClick={props.onCharge}
                  data-testid="charge"
                >
                  {t('charge', { total: formatMoney(totals?.total ?? 0) })}
                </Button>
              )}
            </div>
          </>
        )}
      </div>
    </div>
  );
}

function OrderOptions(
  props: PanelProps & { whatsappFocused: boolean; onWhatsappFocus: (focused: boolean) => void },
) {
  const { t } = useTranslation('pos');
  const cart = useCart();
  const types: OrderType[] = ['dine_in', 'takeaway', 'delivery'];
  const delivery = [cart.deliveryRef, cart.driverName, cart.driverPlate]
    .filter(Boolean)
    .join(' · ');
  return (
    <div className="flex flex-col gap-3">
      <SegmentedControl
        label={t('type.label')}
        value={cart.orderType}
        onChange={(orderType) => cart.patch({ orderType })}
        options={types.map((type) => {
          const Icon = typeIcons[type];
          return {
            value: type,
            label: (
              <span className="flex items-center gap-1.5">
                <Icon className="size-4" />
                {t(`common:orderTypeShort.${type}`)}
              </span>
            ),
          };
        })}
      />
      {cart.orderType === 'dine_in' && (
        <div className="flex flex-col gap-2">
          <label className="flex items-center gap-3">
            <span className="shrink-0 text-sm text-slate-600 dark:text-slate-300">
              {t('table.label')}
            </span>
            <TextInput
              value={cart.tableNumber}
              maxLength={TABLE_MAX}
              onChange={(event) =>
                cart.patch({ tableNumber: event.target.value.slice(0, TABLE_MAX) })
              }
              data-testid="table-number"
            />
          </label>
          {props.tableBill && (
            <div
              className="flex flex-col gap-2 rounded-xl bg-amber-50 p-3 text-sm text-amber-900 dark:bg-amber-500/15 dark:text-amber-100"
              data-testid="table-offer"
            >
              <span>
                {t('table.openBill', {
                  table: props.tableBill.table_number,
                  number: props.tableBill.number,
                  total: formatMoney(props.tableBill.total),
                })}
              </span>
              <Button
                size="sm"
                variant="dark"
                className="self-start"
                onClick={() => props.onTableBill(props.tableBill!)}
              >
                {t('table.addTo', { number: props.tableBill.number })}
              </Button>
            </div>
          )}
        </div>
      )}
      <button
        type="button"
        onClick={props.onChooseSource}
        className="flex min-h-11 items-center justify-between gap-2 rounded-xl border border-slate-200 px-3 text-sm dark:border-slate-700"
        data-testid="source-button"
      >
        <span className="text-slate-600 dark:text-slate-300">{t('source.label')}</span>
        <span className="flex items-center gap-1">
          {props.source && <SourceBadge source={props.source} />}
          <ChevronRight className="size-4 text-slate-400" />
        </span>
      </button>
      {cart.orderType === 'delivery' && (
        <button
          type="button"
          onClick={props.onDelivery}
          className="flex min-h-11 items-center justify-between gap-2 rounded-xl border border-slate-200 px-3 text-left text-sm dark:border-slate-700"
          data-testid="delivery-button"
        >
          <span className="text-slate-600 dark:text-slate-300">{t('delivery.button')}</span>
          <span className="flex min-w-0 items-center gap-1">
            <span className="truncate font-medium">{delivery}</span>
            <ChevronRight className="size-4 shrink-0 text-slate-400" />
          </span>
        </button>
      )}
      <div className="grid grid-cols-2 gap-2">
        <TextInput
          aria-label={t('customer.name')}
          placeholder={t('customer.name')}
          value={cart.customerName}
          maxLength={CUSTOMER_NAME_MAX}
          onChange={(event) => cart.patch({ customerName: event.target.value })}
        />
        <TextInput
          aria-label={t('customer.whatsapp')}
          placeholder={t('customer.whatsapp')}
          inputMode="tel"
          value={cart.customerWhatsapp}
          maxLength={CUSTOMER_WHATSAPP_MAX}
          invalid={props.whatsappInvalid && !props.whatsappFocused}
          onFocus={() => props.onWhatsappFocus(true)}
          onBlur={() => props.onWhatsappFocus(false)}
          onChange={(event) => cart.patch({ customerWhatsapp: event.target.value })}
        />
      </div>
      {props.whatsappInvalid && !props.whatsappFocused && (
        <p className="-mt-1 text-sm text-red-600 dark:text-red-400">
          {t('customer.invalidWhatsapp')}
        </p>
      )}
    </div>
  );
}

function CartLineRow({ line, onEdit }: { line: PricedCartLine; onEdit: (key: string) => void }) {
  const { t } = useTranslation('pos');
  const setQuantity = useCart((state) => state.setQuantity);
  const remove = useCart((state) => state.remove);
  const name = line.item?.name ?? '—';
  const details = [line.variant?.name, ...line.options.map((option) => option.name)]
    .filter(Boolean)
    .join(', ');
  const problem = line.problem;
  return (
    <li className="flex flex-col gap-2 py-3" data-testid="cart-line" data-problem={problem ?? ''}>
      <div className="flex items-start gap-3">
        <button
          type="button"
          className="min-w-0 flex-1 text-left disabled:cursor-default"
          onClick={() => onEdit(line.line.key)}
          disabled={problem !== null}
          aria-label={t('cart.edit', { name })}
        >
          <span className={cn('block font-semibold', problem && 'text-slate-500 line-through')}>
            {name}
          </span>
          {details && <span className="block text-sm text-slate-500">{details}</span>}
          {line.line.note && (
            <span className="block text-sm text-slate-500 italic">“{line.line.note}”</span>
          )}
        </button>
        <span
          className={cn('font-semibold tabular-nums', problem && 'text-slate-400 line-through')}
        >
          {formatMoney(line.lineTotal)}
        </span>
      </div>
      {problem ? (
        <div className="flex items-center justify-between gap-2">
          <Badge tone="red">{t(`cart.problems.${problem}`)}</Badge>
          <Button
            variant="outline"
            size="sm"
            onClick={() => remove(line.line.key)}
            data-testid="line-remove"
          >
            {t('common:actions.remove')}
          </Button>
        </div>
      ) : (
        <QuantityStepper
          size="sm"
          min={0}
          value={line.line.quantity}
          onChange={(quantity) => setQuantity(line.line.key, quantity)}
        />
      )}
    </li>
  );
}
