import { usePage } from '@inertiajs/react';
import type { NetworkPrinter } from '@/lib/printing/network';
import type { ReceiptBusiness, ReceiptOutlet } from '@/lib/printing/receipt';
import { toLanguage } from '@/lib/i18n';

type Props = {
  business?: ReceiptBusiness & { locale?: string };
  outlet?: ReceiptOutlet & { checker_enabled?: boolean };
  lan_url?: string | null;
  printers?: NetworkPrinter[];
};

/** The business, outlet and receipt language of the signed-in screen. */
export function useReceiptContext() {
  const props = usePage().props as Props;
  return {
    business: props.business ?? { name: '' },
    outlet: props.outlet ?? { name: '' },
    language: toLanguage(props.business?.locale),
    lanUrl: props.lan_url ?? null,
    printers: props.printers ?? [],
  };
}
