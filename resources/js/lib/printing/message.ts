import { dateFormatters, formatMoney, paymentLabel, type Translate } from '@/lib/format';
import type { ReceiptOrder, ReceiptOutlet } from '@/lib/printing/receipt';

// The WhatsApp text a customer receives with the receipt link, in the business's language.

export function receiptMessage(
  order: ReceiptOrder,
  business: { name: string },
  outlet: Pick<ReceiptOutlet, 'timezone' | 'receipt_payment_details'>,
  link: string,
  t: Translate,
  language: string,
): string {
  const when = dateFormatters(language, outlet.timezone);
  const name = order.customer_name?.trim();
  const lines = [
    name
      ? t('receipt:message.greetingName', { name, business: business.name })
      : t('receipt:message.greeting', { business: business.name }),
    '',
    t('receipt:message.order', {
      number: order.number,
      date: when.dateTime(order.created_at ?? Date.now()),
    }),
  ];
  for (const item of order.items ?? []) {
    const variant = item.variant_name ? ` (${item.variant_name})` : '';
    lines.push(`${item.quantity}x ${item.item_name}${variant} — ${formatMoney(item.line_total)}`);
  }
  if (order.discount_amount > 0)
    lines.push(t('receipt:message.discount', { amount: formatMoney(order.discount_amount) }));
  lines.push(t('receipt:message.total', { total: formatMoney(order.total) }));
  if (order.payment_status === 'paid') {
    const succeeded = (order.payments ?? [])
      .filter((payment) => payment.status === 'succeeded')
      .sort((a, b) => b.id - a.id)[0];
    lines.push(
      outlet.receipt_payment_details && succeeded
        ? t('receipt:message.paidWith', { method: paymentLabel(t, succeeded) })
        : t('receipt:message.paid'),
    );
  } else {
    lines.push(t('receipt:message.unpaid'));
  }
  lines.push('', t('receipt:message.fullReceipt'), link);
  return lines.join('\n');
}
