import { Copy, ExternalLink, MessageCircle, Printer, Send } from 'lucide-react';
import { type FormEvent, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { printInBrowser } from '@/components/receipt/print-job';
import { PrinterDialog } from '@/components/receipt/printer-dialog';
import { useReceiptContext } from '@/components/receipt/use-receipt-context';
import { Button } from '@/components/ui/button';
import { TextInput } from '@/components/ui/inputs';
import { cn } from '@/lib/cn';
import { normalizePhone, whatsappLink } from '@/lib/phone';
import { bluetooth } from '@/lib/printing/bluetooth';
import { receiptLink } from '@/lib/printing/link';
import { receiptMessage } from '@/lib/printing/message';
import { printersFor } from '@/lib/printing/network';
import { receiptFromOrder, type ReceiptOrder } from '@/lib/printing/receipt';
import { toast } from '@/stores/toasts';

/** Copies through the clipboard interface, or the older command where that is missing (plain
 * http on the shop's network is not a secure context). */
async function copyText(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // Try the fallback below.
  }
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.style.position = 'fixed';
  field.style.opacity = '0';
  document.body.appendChild(field);
  field.select();
  try {
    return document.execCommand('copy');
  } catch {
    return false;
  } finally {
    field.remove();
  }
}

export type ReceiptActionsProps = {
  /** The order in its page form, with its lines and (for the payment shown) its payments. */
  order: ReceiptOrder & { receipt_token: string };
  className?: string;
};

/**
 * Send by WhatsApp, view, copy the link and print: the receipt of an order, in the business's
 * language, from the register or the orders screen.
 */
export function ReceiptActions({ order, className }: ReceiptActionsProps) {
  const { t, i18n } = useTranslation();
  const { business, outlet, language, lanUrl, printers } = useReceiptContext();
  const [typed, setTyped] = useState('');
  const [printerOpen, setPrinterOpen] = useState(false);

  const link = receiptLink(order.receipt_token, window.location, lanUrl);
  const receipt = useMemo(
    () => receiptFromOrder(order, business, outlet),
    [order, business, outlet],
  );
  const customerNumber = normalizePhone(order.customer_whatsapp);
  const typedNumber = normalizePhone(typed);

  const send = (number: string) => {
    const message = receiptMessage(
      order,
      business,
      outlet,
      link,
      i18n.getFixedT(language),
      language,
    );
    window.open(whatsappLink(number, message), '_blank', 'noopener');
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (typedNumber) send(typedNumber);
  };

  const copy = async () => {
    if (await copyText(link)) toast.success(t('receipt:actions.linkCopied'));
    else toast.error(t('common:errors.generic'));
  };

  const printReceipt = () => {
    if (bluetooth() || printersFor(printers, 'receipt').length > 0) setPrinterOpen(true);
    else void printInBrowser(receipt, language);
  };

  return (
    <div className={cn('flex flex-col gap-2', className)} data-testid="receipt-actions">
      {customerNumber ? (
        <Button variant="success" onClick={() => send(customerNumber)} className="w-full">
          <MessageCircle className="size-4" aria-hidden />
          {t('receipt:actions.sendWhatsapp')}
        </Button>
      ) : (
        <form onSubmit={onSubmit} className="flex gap-2">
          <TextInput
            type="tel"
            inputMode="tel"
            autoComplete="off"
            aria-label={t('receipt:actions.whatsappNumber')}
            placeholder={t('receipt:actions.whatsappNumber')}
            value={typed}
            onChange={(event) => setTyped(event.target.value)}
            className="h-10 min-w-0 flex-1"
          />
          <Button type="submit" variant="success" disabled={!typedNumber}>
            <Send className="size-4" aria-hidden />
            {t('receipt:actions.send')}
          </Button>
        </form>
      )}
      <div className="grid grid-cols-3 gap-2">
        <Button
          variant="outline"
          size="sm"
          className="h-auto min-h-14 flex-col gap-1 px-2 py-2 text-xs leading-tight"
          onClick={() => window.open(link, '_blank', 'noopener')}
        >
          <ExternalLink className="size-4 shrink-0" aria-hidden />
          {t('receipt:actions.view')}
        </Button>
        <Button
          variant="outline"
          size="sm"
          className="h-auto min-h-14 flex-col gap-1 px-2 py-2 text-xs leading-tight"
          onClick={() => void copy()}
        >
          <Copy className="size-4 shrink-0" aria-hidden />
          {t('receipt:actions.copyLink')}
        </Button>
        <Button
          variant="outline"
          size="sm"
          className="h-auto min-h-14 flex-col gap-1 px-2 py-2 text-xs leading-tight"
          onClick={printReceipt}
        >
          <Printer className="size-4 shrink-0" aria-hidden />
          {t('receipt:actions.print')}
        </Button>
      </div>
      {printerOpen && (
        <PrinterDialog
          open
          onClose={() => setPrinterOpen(false)}
          receipt={receipt}
          language={language}
        />
      )}
    </div>
  );
}
