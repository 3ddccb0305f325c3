import { Head } from '@inertiajs/react';
import { Printer } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { printInBrowser } from '@/components/receipt/print-job';
import { ReceiptView } from '@/components/receipt/receipt-view';
import { Button } from '@/components/ui/button';
import { toLanguage } from '@/lib/i18n';
import type { Receipt as ReceiptRecord } from '@/lib/printing/receipt';

type Props = { receipt: ReceiptRecord; locale: string };

/** The customer's receipt behind a shared link: no sign-in, in the business's language. */
export default function Receipt({ receipt, locale }: Props) {
  const { i18n } = useTranslation();
  const language = toLanguage(locale);
  const t = i18n.getFixedT(language);
  const title = t('receipt:documentTitle', {
    business: receipt.business.name,
    number: receipt.order.number,
  });

  return (
    <main className="min-h-dvh bg-slate-100 px-3 py-6 text-slate-900 sm:py-10" lang={language}>
      <Head title={title} />
      <div className="mx-auto flex w-full max-w-sm flex-col gap-4">
        <div className="overflow-hidden rounded-2xl border border-slate-200 bg-white shadow-sm">
          <ReceiptView receipt={receipt} language={language} variant="screen" />
        </div>
        <Button
          size="lg"
          variant="dark"
          className="w-full print:hidden"
          onClick={() => void printInBrowser(receipt, language)}
        >
          <Printer className="size-5" aria-hidden />
          {t('receipt:savePrint')}
        </Button>
      </div>
    </main>
  );
}
