import { Head, router } from '@inertiajs/react';
import { ReceiptText, ShoppingCart } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { firstErrorText, PaymentDialog, PaymentForm } from '@/components/payment/payment-dialog';
import type { PaymentBody } from '@/components/payment/payment-rules';
import {
  OpenBillsDialog,
  RoundDialog,
  SuccessDialog,
  type SuccessState,
} from '@/components/pos/bill-dialogs';
import {
  linesForServer,
  previewNewOrder,
  previewRound,
  priceCartLines,
} from '@/components/pos/cart-pricing';
import { ItemDialog } from '@/components/pos/item-dialog';
import { MenuGrid } from '@/components/pos/menu-grid';
import { refusalIsStale, STALE_PROPS } from '@/components/pos/refusals';
import type {
  MenuCategory,
  MenuGroup,
  MenuItem,
  OrderRecord,
  OrderSource,
  RegisterItem,
} from '@/components/pos/menu-types';
import { DeliveryDialog } from '@/components/orders/delivery-dialog';
import { DiscountDialog, SourceDialog } from '@/components/pos/order-dialogs';
import { OrderPanel } from '@/components/pos/order-panel';
import { resolveMenu } from '@/components/pos/register-menu';
import { CheckerButton, useChecker } from '@/components/receipt/checker';
import { Button } from '@/components/ui/button';
import { ConfirmDialog } from '@/components/ui/confirm-dialog';
import { Dialog } from '@/components/ui/dialog';
import { cn } from '@/lib/cn';
import { formatMoney } from '@/lib/format';
import { sendAction } from '@/lib/idempotency';
import type { CheckerOrder } from '@/lib/printing/checker';
import { useMediaQuery } from '@/lib/media';
import { useSharedProps } from '@/lib/page-props';
import { normalizePhone } from '@/lib/phone';
import { outletCharges, type OutletCharges } from '@/lib/pricing';
import { type CartLine, type NewLine, useCart } from '@/stores/cart-store';
import { toast } from '@/stores/toasts';

type Props = {
  categories: MenuCategory[];
  items: RegisterItem[];
  modifierGroups: MenuGroup[];
  sources: OrderSource[];
  openBills: OrderRecord[];
  canTakePayment: boolean;
};

type PosOutlet = OutletCharges & {
  id: number;
  timezone?: string;
  kitchen_enabled?: boolean;
  checker_enabled?: boolean;
  tax_name?: string;
};

type Editing = { item: MenuItem; line: CartLine | null };

type FlashPage = { flash?: Record<string, unknown> | null };
const flashValue = (page: unknown, name: string) =>
  ((page as FlashPage).flash?.[name] as OrderRecord | undefined) ?? null;

export default function Pos({
  categories,
  items,
  modifierGroups,
  sources,
  openBills,
  canTakePayment,
}: Props) {
  const { t } = useTranslation('pos');
  const shared = useSharedProps();
  const outlet = (shared.outlet ?? { id: 0 }) as PosOutlet;
  const kitchen = Boolean(outlet.kitchen_enabled);
  const wide = useMediaQuery('(min-width: 768px)');
  const cart = useCart();
  const bindOutlet = useCart((state) => state.bindOutlet);
  const checker = useChecker();

  const [editing, setEditing] = useState<Editing | null>(null);
  const [dialog, setDialog] = useState<
    'source' | 'delivery' | 'discount' | 'openBills' | 'clear' | 'cancelAddTo' | null
  >(null);
  const [askBill, setAskBill] = useState<OrderRecord | null>(null);
  const [charging, setCharging] = useState(false);
  const [payingBill, setPayingBill] = useState<OrderRecord | null>(null);
  const [sending, setSending] = useState(false);
  const [success, setSuccess] = useState<SuccessState | null>(null);
  const [roundDone, setRoundDone] = useState<OrderRecord | null>(null);
  const [sheetOpen, setSheetOpen] = useState(false);
  const [announcement, setAnnouncement] = useState('');

  useEffect(() => bindOutlet(outlet.id), [bindOutlet, outlet.id]);

  // Kept while only the bills reload: those visits leave both props as they were.
  const menu = useMemo(() => resolveMenu(items, modifierGroups), [items, modifierGroups]);
  const priced = useMemo(() => priceCartLines(cart.lines, menu), [cart.lines, menu]);
  const { serviceChargeRateBps, taxRateBps } = outletCharges(outlet);
  const totals = useMemo(
    () => previewNewOrder(priced, cart.discount, { serviceChargeRateBps, taxRateBps }),
    [priced, cart.discount, serviceChargeRateBps, taxRateBps],
  );
  const bill = cart.addTo
    ? (openBills.find((candidate) => candidate.id === cart.addTo?.orderId) ?? null)
    : null;
  const round = useMemo(() => (bill ? previewRound(priced, bill) : null), [priced, bill]);

  const source =
    sources.find((candidate) => candidate.id === cart.sourceId) ??
    sources.find((candidate) => candidate.code === 'walk_in') ??
    sources[0] ??
    null;
  const whatsappInvalid =
    cart.customerWhatsapp.trim() !== '' && normalizePhone(cart.customerWhatsapp) === null;
  const table = cart.tableNumber.trim().toLowerCase();
  const tableBill =
    !cart.addTo && cart.orderType === 'dine_in' && table !== ''
      ? ([...openBills]
          .reverse()
          .find(
            (candidate) =>
              candidate.type === 'dine_in' &&
              (candidate.table_number ?? '').trim().toLowerCase() === table,
          ) ?? null)
      : null;

  const inCart = useMemo(() => {
    const counts = new Map<number, number>();
    for (const line of cart.lines)
      counts.set(line.itemId, (counts.get(line.itemId) ?? 0) + line.quantity);
    return counts;
  }, [cart.lines]);
  const itemCount = cart.lines.reduce((sum, line) => sum + line.quantity, 0);

  const pick = useCallback(
    (item: MenuItem) => {
      if (item.sold_out) return;
      const simple =
        (item.variants ?? []).length === 0 && (item.modifier_groups ?? []).length === 0;
      if (simple) {
        useCart.getState().add({
          itemId: item.id,
          variantId: null,
          modifierOptionIds: [],
          quantity: 1,
          note: null,
        });
        setAnnouncement(t('added', { name: item.name }));
      } else {
        setEditing({ item, line: null });
      }
    },
    [t],
  );

  const editLine = (key: string) => {
    const line = cart.lines.find((candidate) => candidate.key === key);
    const item = line ? menu.find((candidate) => candidate.id === line.itemId) : undefined;
    if (line && item) setEditing({ item, line });
  };

  const submitLine = (line: NewLine) => {
    if (editing?.line) cart.update(editing.line.key, line);
    else {
      cart.add(line);
      setAnnouncement(t('added', { name: editing?.item.name ?? '' }));
    }
    setEditing(null);
  };

  const refused = (errors: Record<string, string>) => {
    toast.error(firstErrorText(errors));
    if (refusalIsStale(errors)) {
      setCharging(false);
      setPayingBill(null);
      router.reload({ only: STALE_PROPS });
    }
  };

  const placed = (order: OrderRecord) => {
    // The kitchen's ticket; a printer failure shows its own toast and the order stands.
    void checker.printRound(order as unknown as CheckerOrder, 1);
    useCart.getState().reset();
    setCharging(false);
    setSheetOpen(false);
    if (order.payment_status === 'paid') {
      setSuccess({ kind: 'placed', order });
      return;
    }
    const text = kitchen
      ? t('placed.unpaidKitchen', { number: order.number })
      : t('placed.unpaidSaved', { number: order.number });
    toast.success(text, {
      label: t('placed.view'),
      run: () => router.visit(`/orders/${order.id}`),
    });
  };

  const place = (payment: PaymentBody | null) => {
    if (!totals || !source || sending) return;
    const delivery = cart.orderType === 'delivery';
    setSending(true);
    sendAction(
      'post',
      '/orders',
      {
        type: cart.orderType,
        table_number: cart.orderType === 'dine_in' ? cart.tableNumber.trim() : '',
        source_id: source.id,
        customer_name: cart.customerName.trim(),
        customer_whatsapp: cart.customerWhatsapp.trim() || null,
        delivery: {
          ref: delivery ? cart.deliveryRef : '',
          driver_name: delivery ? cart.driverName : '',
          driver_plate: delivery ? cart.driverPlate : '',
        },
        items: linesForServer(cart.lines),
        discount: cart.discount ? { type: cart.discount.type, value: cart.discount.value } : null,
        expected_total: totals.total,
        payment,
      },
      {
        preserveScroll: true,
        preserveState: true,
        // The menu did not change by placing an order: only the bills and the flash come back.
        only: ['openBills'],
        onSuccess: (page) => {
          const order = flashValue(page, 'placedOrder');
          if (order) placed(order);
        },
        onError: (errors) => refused(errors as Record<string, string>),
        onFinish: () => setSending(false),
      },
    );
  };

  const sendRound = () => {
    const addTo = cart.addTo;
    if (!addTo || !round?.totals || sending) return;
    setSending(true);
    sendAction(
      'post',
      `/orders/${addTo.orderId}/rounds`,
      { items: linesForServer(cart.lines), expected_total: round.totals.total },
      {
        preserveScroll: true,
        preserveState: true,
        only: ['openBills'],
        onSuccess: (page) => {
          const updated = flashValue(page, 'addedToOrder');
          if (!updated) return;
          const newest = Math.max(1, ...(updated.rounds ?? []).map((r) => r.number));
          if (newest > 1) void checker.printRound(updated as unknown as CheckerOrder, newest);
          useCart.getState().reset();
          setSheetOpen(false);
          setRoundDone(updated);
        },
        onError: (errors) => refused(errors as Record<string, string>),
        onFinish: () => setSending(false),
      },
    );
  };

  const startAddTo = useCallback((target: OrderRecord) => {
    const state = useCart.getState();
    setDialog(null);
    if (state.addTo?.orderId === target.id) return;
    if (state.lines.length === 0)
      state.switchToBill({ orderId: target.id, number: target.number }, false);
    else setAskBill(target);
  }, []);

  // "?tambah=<order>" comes from the orders screen: add a round to that bill.
  const tambahHandled = useRef(false);
  useEffect(() => {
    if (tambahHandled.current) return;
    tambahHandled.current = true;
    const params = new URLSearchParams(window.location.search);
    const wanted = params.get('tambah');
    if (wanted === null) return;
    params.delete('tambah');
    const query = params.toString();
    router.replace({
      url: `${window.location.pathname}${query ? `?${query}` : ''}`,
      preserveScroll: true,
      preserveState: true,
    });
    const target = openBills.find((candidate) => String(candidate.id) === wanted);
    // After the address is replaced, so the switch lands on the cleaned-up page.
    queueMicrotask(() => {
      if (target) startAddTo(target);
      else toast.error(t('addTo.notFound'));
    });
  }, [openBills, startAddTo, t]);

  const chooseSource = (chosen: OrderSource) => {
    const switchType = chosen.is_marketplace && cart.orderType === 'takeaway';
    cart.patch({ sourceId: chosen.id, ...(switchType ? { orderType: 'delivery' as const } : {}) });
    setDialog(null);
  };

  const switchAsked = (keepLines: boolean) => {
    if (askBill) cart.switchToBill({ orderId: askBill.id, number: askBill.number }, keepLines);
    setAskBill(null);
  };

  const cancelAddTo = () => {
    if (cart.lines.length > 0) setDialog('cancelAddTo');
    else cart.reset();
  };

  const panel = (
    <OrderPanel
      priced={priced}
      totals={totals}
      round={round}
      bill={bill}
      source={source}
      tableBill={tableBill}
      taxName={outlet.tax_name ?? ''}
      kitchen={kitchen}
      canTakePayment={canTakePayment}
      whatsappInvalid={whatsappInvalid}
      sending={sending}
      onEditLine={editLine}
      onChooseSource={() => setDialog('source')}
      onDelivery={() => setDialog('delivery')}
      onDiscount={() => setDialog('discount')}
      onTableBill={(target) =>
        // The table's guests order more: the cart's lines become the bill's next round.
        cart.switchToBill({ orderId: target.id, number: target.number }, true)
      }
      onPayLater={() => place(null)}
      onCharge={() => setCharging(true)}
      onSendRound={sendRound}
      onClear={() => setDialog('clear')}
      onCancelAddTo={cancelAddTo}
    />
  );

  const barAmount = cart.addTo ? (round?.added ?? 0) : (totals?.total ?? 0);

  return (
    <div className="md:flex md:h-dvh">
      <Head title={t('title')} />
      <div className="sr-only" aria-live="polite" data-testid="announcer">
        {announcement}
      </div>
      <div className="min-w-0 flex-1 overflow-y-auto px-4 pt-4 pb-40 md:pb-6 lg:px-6">
        <header className="mb-3 flex items-center justify-between gap-3">
          <h1 className="text-2xl font-bold tracking-tight">{t('title')}</h1>
          <div className="flex items-center gap-2">
            <CheckerButton />
            <Button
              variant="outline"
              onClick={() => setDialog('openBills')}
              data-testid="open-bills-button"
            >
              <ReceiptText className="size-4" />
              {t('openBills.button')}
              <span className="rounded-full bg-brand-600 px-2 text-xs leading-5 text-white tabular-nums">
                {openBills.length}
              </span>
            </Button>
          </div>
        </header>
        <MenuGrid categories={categories} items={menu} inCart={inCart} onPick={pick} />
      </div>

      {wide ? (
        <aside className="h-dvh w-[360px] shrink-0 border-l border-slate-200 bg-white lg:w-[400px] dark:border-slate-800 dark:bg-slate-900">
          {panel}
        </aside>
      ) : (
        <>
          <button
            type="button"
            onClick={() => setSheetOpen(true)}
            data-testid="view-order"
            className={cn(
              'fixed inset-x-3 bottom-[calc(4.5rem+env(safe-area-inset-bottom))] z-20 flex h-14 items-center justify-between gap-3 rounded-2xl bg-brand-600 px-4 text-white shadow-lg',
              itemCount === 0 && !cart.addTo && 'opacity-90',
            )}
          >
            <span className="flex items-center gap-2 font-semibold">
              <ShoppingCart className="size-5" />
              {t('cart.viewOrder')} · {t('common:items', { count: itemCount })}
            </span>
            <span className="font-bold tabular-nums">{formatMoney(barAmount)}</span>
          </button>
          {sheetOpen && (
            <div className="fixed inset-0 z-40 flex flex-col justify-end">
              <div
                className="absolute inset-0 bg-slate-950/50"
                onClick={() => setSheetOpen(false)}
                aria-hidden="true"
              />
              <div className="relative flex h-[92dvh] flex-col overflow-hidden rounded-t-3xl bg-white shadow-xl dark:bg-slate-900">
                <button
                  type="button"
                  onClick={() => setSheetOpen(false)}
                  className="mx-auto mt-2 h-1.5 w-10 shrink-0 rounded-full bg-slate-300 dark:bg-slate-600"
                  aria-label={t('common:actions.close')}
                />
                {panel}
              </div>
            </div>
          )}
        </>
      )}

      {editing && (
        <ItemDialog
          key={editing.line?.key ?? `new-${editing.item.id}`}
          item={editing.item}
          line={editing.line}
          onSubmit={submitLine}
          onRemove={() => {
            if (editing.line) cart.remove(editing.line.key);
            setEditing(null);
          }}
          onClose={() => setEditing(null)}
        />
      )}
      {dialog === 'source' && (
        <SourceDialog
          sources={sources}
          chosenId={source?.id ?? null}
          onChoose={chooseSource}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === 'delivery' && (
        <DeliveryDialog
          details={{
            deliveryRef: cart.deliveryRef,
            driverName: cart.driverName,
            driverPlate: cart.driverPlate,
          }}
          source={source}
          onSave={(details) => {
            cart.patch(details);
            setDialog(null);
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === 'discount' && (
        <DiscountDialog
          discount={cart.discount}
          subtotal={totals?.subtotal ?? 0}
          onApply={(discount) => {
            cart.patch({ discount });
            setDialog(null);
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === 'openBills' && (
        <OpenBillsDialog
          bills={openBills}
          canTakePayment={canTakePayment}
          timezone={outlet.timezone}
          onAddItems={startAddTo}
          onPay={(target) => {
            setDialog(null);
            setPayingBill(target);
          }}
          onClose={() => setDialog(null)}
        />
      )}
      <ConfirmDialog
        open={dialog === 'clear'}
        title={t('cart.clearTitle')}
        description={t('cart.clearText')}
        confirmLabel={t('cart.clear')}
        tone="danger"
        onConfirm={() => {
          cart.reset();
          setDialog(null);
        }}
        onClose={() => setDialog(null)}
      />
      <ConfirmDialog
        open={dialog === 'cancelAddTo'}
        title={t('addTo.discardTitle', { number: cart.addTo?.number ?? '' })}
        confirmLabel={t('common:actions.yes')}
        tone="danger"
        onConfirm={() => {
          cart.reset();
          setDialog(null);
        }}
        onClose={() => setDialog(null)}
      />
      <Dialog
        open={askBill !== null}
        onClose={() => setAskBill(null)}
        size="sm"
        title={t('addTo.cartHas', { count: itemCount })}
        description={t('addTo.cartHasText', { number: askBill?.number ?? '' })}
        footer={
          <>
            <Button variant="outline" onClick={() => switchAsked(false)}>
              {t('addTo.emptyCart')}
            </Button>
            <Button onClick={() => switchAsked(true)} data-autofocus>
              {t('addTo.addThemToo')}
            </Button>
          </>
        }
      />

      <PaymentForm
        open={charging}
        due={totals?.total ?? 0}
        source={source}
        sending={sending}
        onSubmit={place}
        onClose={() => setCharging(false)}
      />
      <PaymentDialog
        order={payingBill}
        only={['openBills']}
        onClose={() => setPayingBill(null)}
        onPaid={(paid) => {
          setPayingBill(null);
          setSuccess({ kind: 'paid', order: paid as OrderRecord });
        }}
        onRefused={(errors) => {
          if (refusalIsStale(errors)) {
            setPayingBill(null);
            router.reload({ only: STALE_PROPS });
          }
        }}
      />
      {roundDone && (
        <RoundDialog
          bill={roundDone}
          kitchen={kitchen}
          canTakePayment={canTakePayment}
          onPay={() => {
            setPayingBill(roundDone);
            setRoundDone(null);
          }}
          onClose={() => setRoundDone(null)}
        />
      )}
      {success && (
        <SuccessDialog state={success} kitchen={kitchen} onClose={() => setSuccess(null)} />
      )}
    </div>
  );
}
