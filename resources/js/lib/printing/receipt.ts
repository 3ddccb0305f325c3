import {
  dateFormatters,
  formatDigits,
  formatMoney,
  formatPercent,
  orderTypeLabel,
  paymentLabel,
  type Translate,
} from '@/lib/format';
import { formatPhone } from '@/lib/phone';
import type { PrintLine } from '@/lib/printing/layout';

// The receipt record: what the public receipt page receives from the server, and what the
// register builds from an order it holds, so both print the same receipt.

export type ReceiptItem = {
  item_name: string;
  variant_name: string | null;
  quantity: number;
  unit_price: number;
  line_total: number;
  note: string | null;
  modifiers: string[];
};

export type ReceiptPayment = {
  method: string;
  method_detail: string | null;
  amount_received: number | null;
  change_amount: number | null;
};

export type Receipt = {
  business: { name: string; logo_url: string | null; address: string; whatsapp: string | null };
  outlet: { name: string; address: string; receipt_footer: string; timezone: string };
  order: {
    number: number;
    created_at: string;
    type: string;
    table_number: string | null;
    customer_name: string | null;
    customer_whatsapp: string | null;
    status: string;
    payment_status: string;
    subtotal: number;
    discount_amount: number;
    service_charge_rate_bps: number;
    service_charge_amount: number;
    tax_name: string | null;
    tax_rate_bps: number;
    tax_amount: number;
    total: number;
    items: ReceiptItem[];
  };
  payment: ReceiptPayment | null;
};

/** The parts of an order (in its page form) that a receipt needs. */
export type ReceiptOrder = Omit<
  Receipt['order'],
  'items' | 'created_at' | 'table_number' | 'customer_name' | 'customer_whatsapp' | 'tax_name'
> & {
  created_at: string | null;
  table_number?: string | null;
  customer_name?: string | null;
  customer_whatsapp?: string | null;
  tax_name?: string | null;
  receipt_token?: string;
  items?: {
    item_name: string;
    variant_name?: string | null;
    quantity: number;
    unit_price: number;
    line_total: number;
    note?: string | null;
    modifiers?: { option_name: string }[] | null;
  }[];
  payments?: ({ id: number; status: string } & Partial<ReceiptPayment> & { method: string })[];
};

export type ReceiptBusiness = {
  name: string;
  logo_url?: string | null;
  address?: string | null;
  whatsapp?: string | null;
};

export type ReceiptOutlet = {
  name: string;
  address?: string | null;
  receipt_footer?: string | null;
  timezone?: string | null;
  receipt_payment_details?: boolean;
};

/** The payment a receipt shows: the latest succeeded or refunded one, if the outlet shows any. */
export function receiptPayment(
  order: Pick<ReceiptOrder, 'payments'>,
  outlet: Pick<ReceiptOutlet, 'receipt_payment_details'>,
): ReceiptPayment | null {
  if (!outlet.receipt_payment_details) return null;
  let shown: NonNullable<ReceiptOrder['payments']>[number] | null = null;
  for (const payment of order.payments ?? []) {
    if (payment.status !== 'succeeded' && payment.status !== 'refunded') continue;
    if (!shown || payment.id > shown.id) shown = payment;
  }
  if (!shown) return null;
  return {
    method: shown.method,
    method_detail: shown.method_detail ?? null,
    amount_received: shown.amount_received ?? null,
    change_amount: shown.change_amount ?? null,
  };
}

export function receiptFromOrder(
  order: ReceiptOrder,
  business: ReceiptBusiness,
  outlet: ReceiptOutlet,
): Receipt {
  return {
    business: {
      name: business.name,
      logo_url: business.logo_url ?? null,
      address: business.address ?? '',
      whatsapp: business.whatsapp ?? null,
    },
    outlet: {
      name: outlet.name,
      address: outlet.address ?? '',
      receipt_footer: outlet.receipt_footer ?? '',
      timezone: outlet.timezone ?? 'Asia/Jakarta',
    },
    order: {
      number: order.number,
      // Stored orders always have one; the type of the page form allows none.
      created_at: order.created_at ?? new Date().toISOString(),
      type: order.type,
      table_number: order.table_number ?? null,
      customer_name: order.customer_name ?? null,
      customer_whatsapp: order.customer_whatsapp ?? null,
      status: order.status,
      payment_status: order.payment_status,
      subtotal: order.subtotal,
      discount_amount: order.discount_amount,
      service_charge_rate_bps: order.service_charge_rate_bps,
      service_charge_amount: order.service_charge_amount,
      tax_name: order.tax_name ?? null,
      tax_rate_bps: order.tax_rate_bps,
      tax_amount: order.tax_amount,
      total: order.total,
      items: (order.items ?? []).map((item) => ({
        item_name: item.item_name,
        variant_name: item.variant_name ?? null,
        quantity: item.quantity,
        unit_price: item.unit_price,
        line_total: item.line_total,
        note: item.note ?? null,
        modifiers: (item.modifiers ?? []).map((modifier) => modifier.option_name),
      })),
    },
    payment: receiptPayment(order, outlet),
  };
}

/** "PAID", "UNPAID", "REFUNDED"; empty for a cancelled order nobody paid. */
export function paymentStamp(t: Translate, order: Receipt['order']): string {
  if (order.status === 'cancelled' && order.payment_status === 'unpaid') return '';
  return t(`receipt:stamp.${order.payment_status}`, { defaultValue: order.payment_status });
}

export function itemTitle(item: {
  quantity: number;
  item_name: string;
  variant_name?: string | null;
}) {
  const variant = item.variant_name ? ` (${item.variant_name})` : '';
  return `${item.quantity}x ${item.item_name}${variant}`;
}

/** The lines of the amounts block, each shown only when it applies. */
export function chargeRows(t: Translate, order: Receipt['order'], language: string) {
  const rows: { label: string; amount: number; discount?: boolean }[] = [
    { label: t('receipt:subtotal'), amount: order.subtotal },
  ];
  if (order.discount_amount > 0)
    rows.push({ label: t('receipt:discount'), amount: order.discount_amount, discount: true });
  if (order.service_charge_amount > 0)
    rows.push({
      label: t('receipt:serviceCharge', {
        rate: formatPercent(order.service_charge_rate_bps, language),
      }),
      amount: order.service_charge_amount,
    });
  if (order.tax_amount > 0)
    rows.push({
      label: t('receipt:taxLine', {
        name: order.tax_name ?? t('receipt:tax'),
        rate: formatPercent(order.tax_rate_bps, language),
      }),
      amount: order.tax_amount,
    });
  return rows;
}

/** The footer's lines, as the outlet typed them. */
export function footerLines(footer: string): string[] {
  return footer
    .replace(/\r\n?/g, '\n')
    .split('\n')
    .map((line) => line.trimEnd());
}

/** The Bluetooth receipt; `t` is fixed to the business's language. */
export function receiptLines(receipt: Receipt, t: Translate, language: string): PrintLine[] {
  const { business, outlet, order, payment } = receipt;
  const when = dateFormatters(language, outlet.timezone);
  const lines: PrintLine[] = [];
  if (business.logo_url) lines.push({ kind: 'logo', url: business.logo_url });
  lines.push({ kind: 'text', text: business.name, center: true, bold: true, large: true });
  if (outlet.name && outlet.name !== business.name)
    lines.push({ kind: 'text', text: outlet.name, center: true });
  if (outlet.address) lines.push({ kind: 'text', text: outlet.address, center: true });
  if (business.whatsapp)
    lines.push({ kind: 'text', text: `WA ${formatPhone(business.whatsapp)}`, center: true });
  lines.push({ kind: 'rule' });
  lines.push({
    kind: 'row',
    left: t('receipt:orderNumber', { number: order.number }),
    right: paymentStamp(t, order).toUpperCase(),
    bold: true,
  });
  lines.push({ kind: 'text', text: when.dateTime(order.created_at) });
  lines.push({ kind: 'text', text: orderTypeLabel(t, order) });
  if (order.customer_name)
    lines.push({ kind: 'text', text: t('receipt:customer', { name: order.customer_name }) });
  if (order.customer_whatsapp)
    lines.push({
      kind: 'text',
      text: t('receipt:customerWhatsapp', { phone: formatPhone(order.customer_whatsapp) }),
    });
  if (order.status === 'cancelled')
    lines.push({ kind: 'text', text: t('receipt:cancelled').toUpperCase(), bold: true });
  lines.push({ kind: 'rule' });
  for (const item of order.items) {
    lines.push({ kind: 'row', left: itemTitle(item), right: formatDigits(item.line_total) });
    if (item.modifiers.length > 0)
      lines.push({ kind: 'text', text: item.modifiers.join(', '), indent: true });
    if (item.note) lines.push({ kind: 'text', text: `"${item.note}"`, indent: true });
    if (item.quantity > 1)
      lines.push({
        kind: 'text',
        text: `${item.quantity} x ${formatDigits(item.unit_price)}`,
        indent: true,
      });
  }
  lines.push({ kind: 'rule' });
  for (const row of chargeRows(t, order, language)) {
    const digits = formatDigits(row.amount);
    lines.push({ kind: 'row', left: row.label, right: row.discount ? `-${digits}` : digits });
  }
  lines.push({
    kind: 'row',
    left: t('receipt:total'),
    right: formatMoney(order.total),
    bold: true,
    large: true,
  });
  if (payment) {
    lines.push({ kind: 'rule' });
    lines.push({ kind: 'row', left: t('receipt:paymentMethod'), right: paymentLabel(t, payment) });
    if (payment.method === 'cash') {
      if (payment.amount_received !== null)
        lines.push({
          kind: 'row',
          left: t('receipt:cashReceived'),
          right: formatDigits(payment.amount_received),
        });
      if (payment.change_amount !== null)
        lines.push({
          kind: 'row',
          left: t('receipt:change'),
          right: formatDigits(payment.change_amount),
        });
    }
  }
  if (outlet.receipt_footer.trim()) {
    lines.push({ kind: 'rule' });
    for (const text of footerLines(outlet.receipt_footer))
      lines.push({ kind: 'text', text, center: true });
  }
  return lines;
}
