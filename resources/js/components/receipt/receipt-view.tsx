import { useTranslation } from 'react-i18next';
import { initials } from '@/lib/avatar';
import { cn } from '@/lib/cn';
import {
  dateFormatters,
  formatDigits,
  formatMoney,
  orderTypeLabel,
  paymentLabel,
} from '@/lib/format';
import { formatPhone } from '@/lib/phone';
import {
  chargeRows,
  footerLines,
  itemTitle,
  paymentStamp,
  type Receipt,
} from '@/lib/printing/receipt';

type Variant = 'screen' | 'print';

// One layout for the customer's screen and for paper; the print variant keeps to the sizes a
// thermal roll or an A4 "save as PDF" both handle (at most 80 mm wide, point-sized type).
const styles: Record<Variant, Record<string, string>> = {
  print: {
    root: 'mx-0 w-full max-w-[80mm] bg-white px-[4mm] py-[10mm] font-sans text-[9pt] leading-snug text-black',
    logo: 'mx-auto mb-[1.5mm] max-h-[16mm] max-w-[34mm] object-contain grayscale contrast-200',
    name: 'text-[12pt] font-bold',
    rule: 'my-[2mm] border-t border-dashed border-black',
    total: 'text-[11pt] font-bold',
    muted: '',
  },
  screen: {
    root: 'w-full bg-white px-5 py-6 text-sm text-slate-900',
    logo: 'mx-auto mb-3 max-h-20 max-w-40 object-contain',
    name: 'text-lg font-bold',
    rule: 'my-3 border-t border-dashed border-slate-300',
    total: 'text-base font-bold',
    muted: 'text-slate-500',
  },
};

export function ReceiptView({
  receipt,
  language,
  variant,
  logo,
}: {
  receipt: Receipt;
  language: string;
  variant: Variant;
  /** The logo to show instead of the business's own address (the trimmed one, for paper). */
  logo?: string | null;
}) {
  const { i18n } = useTranslation();
  const t = i18n.getFixedT(language);
  const s = styles[variant];
  const { business, outlet, order, payment } = receipt;
  const when = dateFormatters(language, outlet.timezone);
  const cancelled = order.status === 'cancelled';
  const stamp = paymentStamp(t, order);
  const logoUrl = logo ?? business.logo_url;
  const rule = <hr className={s.rule} />;
  const row = (left: string, right: string, className?: string) => (
    <div className={cn('flex items-baseline justify-between gap-3', className)}>
      <span className="min-w-0 break-words">{left}</span>
      <span className="shrink-0 text-right tabular-nums">{right}</span>
    </div>
  );

  return (
    <div className={s.root} data-testid={`receipt-${variant}`} lang={language}>
      <header className="text-center">
        {logoUrl ? (
          <img src={logoUrl} alt="" className={s.logo} />
        ) : variant === 'screen' ? (
          <div className="mx-auto mb-3 flex size-14 items-center justify-center rounded-2xl bg-brand-50 text-lg font-bold text-brand-700">
            {initials(business.name)}
          </div>
        ) : null}
        <div className={s.name}>{business.name}</div>
        {outlet.name && outlet.name !== business.name && <div>{outlet.name}</div>}
        {outlet.address && <div className={s.muted}>{outlet.address}</div>}
        {business.whatsapp && <div className={s.muted}>WA {formatPhone(business.whatsapp)}</div>}
      </header>
      {rule}
      <div className="flex items-baseline justify-between gap-3 font-bold">
        <span>{t('receipt:orderNumber', { number: order.number })}</span>
        {stamp && (
          <span className="tracking-wide uppercase" data-testid="receipt-stamp">
            {stamp}
          </span>
        )}
      </div>
      <div className={s.muted}>{when.dateTime(order.created_at)}</div>
      <div className={s.muted}>{orderTypeLabel(t, order)}</div>
      {order.customer_name && <div>{t('receipt:customer', { name: order.customer_name })}</div>}
      {order.customer_whatsapp && (
        <div>{t('receipt:customerWhatsapp', { phone: formatPhone(order.customer_whatsapp) })}</div>
      )}
      {cancelled && <div className="mt-1 font-bold uppercase">{t('receipt:cancelled')}</div>}
      {rule}
      <ul className="flex flex-col gap-1.5">
        {order.items.map((item, index) => (
          <li key={index}>
            {row(itemTitle(item), formatDigits(item.line_total))}
            <div className={cn('pl-[1.2em]', s.muted)}>
              {item.modifiers.length > 0 && <div>{item.modifiers.join(', ')}</div>}
              {item.note && <div className="italic">“{item.note}”</div>}
              {item.quantity > 1 && (
                <div>
                  {item.quantity} × {formatDigits(item.unit_price)}
                </div>
              )}
            </div>
          </li>
        ))}
      </ul>
      {rule}
      <div className="flex flex-col gap-0.5">
        {chargeRows(t, order, language).map((charge) => (
          <div key={charge.label}>
            {row(
              charge.label,
              charge.discount ? `-${formatDigits(charge.amount)}` : formatDigits(charge.amount),
            )}
          </div>
        ))}
        <div className={cn('mt-1 flex items-baseline justify-between gap-3', s.total)}>
          <span>{t('receipt:total')}</span>
          <span
            className={cn('shrink-0 tabular-nums', cancelled && 'line-through')}
            data-testid="receipt-total"
          >
            {formatMoney(order.total)}
          </span>
        </div>
      </div>
      {payment && (
        <>
          {rule}
          {row(t('receipt:paymentMethod'), paymentLabel(t, payment))}
          {payment.method === 'cash' &&
            payment.amount_received !== null &&
            row(t('receipt:cashReceived'), formatDigits(payment.amount_received))}
          {payment.method === 'cash' &&
            payment.change_amount !== null &&
            row(t('receipt:change'), formatDigits(payment.change_amount))}
        </>
      )}
      {outlet.receipt_footer.trim() && (
        <>
          {rule}
          <p className="text-center whitespace-pre-line">
            {footerLines(outlet.receipt_footer).join('\n')}
          </p>
        </>
      )}
    </div>
  );
}
