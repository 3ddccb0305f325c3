import { router, usePage } from '@inertiajs/react';
import { toLanguage } from '@/lib/i18n';
import { useLiveEvent } from '@/lib/live/use-live-event';
import type { NetworkPrinter } from '@/lib/printing/network';
import type { ReceiptBusiness, ReceiptOutlet } from '@/lib/printing/receipt';

type Props = {
  business?: ReceiptBusiness & { locale?: string };
  outlet?: ReceiptOutlet & { checker_enabled?: boolean };
  lan_url?: string | null;
  printers?: NetworkPrinter[];
};

let lastPrintersReload = 0;

/** The business, outlet, receipt language and network printers of the signed-in screen. */
export function useReceiptContext() {
  const props = usePage().props as Props;
  // Screens that listen on the outlet's channel hear printer changes made elsewhere; several
  // components share this hook, so one reload serves them all.
  useLiveEvent((detail) => {
    if (detail.event !== 'PrintersChanged' || Date.now() - lastPrintersReload < 500) return;
    lastPrintersReload = Date.now();
    router.reload({ only: ['printers'] });
  });
  return {
    business: props.business ?? { name: '' },
    outlet: props.outlet ?? { name: '' },
    language: toLanguage(props.business?.locale),
    lanUrl: props.lan_url ?? null,
    printers: props.printers ?? [],
  };
}
