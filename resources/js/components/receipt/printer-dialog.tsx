import { Bluetooth, Network, Printer } from 'lucide-react';
import { type ReactNode, useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { networkReason } from '@/components/receipt/network-failure';
import { printInBrowser } from '@/components/receipt/print-job';
import { useReceiptContext } from '@/components/receipt/use-receipt-context';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { SegmentedControl } from '@/components/ui/inputs';
import { Spinner } from '@/components/ui/spinner';
import { bluetooth, isChooserClosed, NotAPrinterError } from '@/lib/printing/bluetooth';
import { PAPERS, type Paper, toPaper } from '@/lib/printing/layout';
import {
  type NetworkPrinter,
  printersFor,
  queueNetworkJob,
  settleNetworkJob,
} from '@/lib/printing/network';
import { cn } from '@/lib/cn';
import { renderTicket, type RenderedTicket } from '@/lib/printing/preview';
import { type Receipt, receiptLines } from '@/lib/printing/receipt';
import { toast } from '@/stores/toasts';
import { type PrinterRole, usePrinters } from '@/stores/printer-store';

const previewWidth: Record<Paper, string> = { 58: 'w-[240px]', 80: 'w-[320px]' };

/** The failure text of a printer dialog; null when the user just closed the chooser. */
export function printerFailureKey(error: unknown): string | null {
  if (isChooserClosed(error)) return null;
  if (error instanceof NotAPrinterError) return 'receipt:printer.notPrinter';
  return 'receipt:printer.failed';
}

export function PrinterDialog({
  open,
  onClose,
  receipt,
  language,
}: {
  open: boolean;
  onClose: () => void;
  receipt: Receipt;
  language: string;
}) {
  const { t, i18n } = useTranslation();
  const printer = usePrinters((state) => state.printers.receipt);
  const chosenPaper = usePrinters((state) => state.paper.receipt);
  const progress = usePrinters((state) => state.progress.receipt);
  const chosenNetwork = usePrinters((state) => state.network.receipt);
  const { choose, print, chooseNetwork } = usePrinters.getState();
  const { printers } = useReceiptContext();
  const hasBluetooth = bluetooth() !== null;
  const networkPrinters = printersFor(printers, 'receipt');
  // Without Bluetooth the shop's printers are the only ones this device can reach.
  const network: NetworkPrinter | null =
    networkPrinters.find((candidate) => candidate.id === chosenNetwork) ??
    (hasBluetooth ? null : (networkPrinters[0] ?? null));
  const paper: Paper = network ? toPaper(network.paper) : chosenPaper;
  const [ticket, setTicket] = useState<{ paper: Paper; rendered: RenderedTicket } | null>(null);
  const [busy, setBusy] = useState<'connect' | 'print' | null>(null);
  const [error, setError] = useState('');

  const lines = useMemo(
    () => receiptLines(receipt, i18n.getFixedT(language), language),
    [receipt, language, i18n],
  );

  useEffect(() => {
    if (!open) return;
    let current = true;
    void renderTicket(lines, paper).then((rendered) => {
      if (current) setTicket({ paper, rendered });
    });
    return () => {
      current = false;
    };
  }, [open, lines, paper]);

  const ready = ticket?.paper === paper ? ticket.rendered : null;

  const connect = async () => {
    setBusy('connect');
    setError('');
    try {
      await choose('receipt');
    } catch (failure) {
      const key = printerFailureKey(failure);
      if (key) setError(t(key));
    } finally {
      setBusy(null);
    }
  };

  const send = async () => {
    if (!ready) return;
    setBusy('print');
    setError('');
    try {
      if (network) {
        await settleNetworkJob(await queueNetworkJob(network.id, ready.bytes));
      } else {
        if (!usePrinters.getState().printers.receipt) await choose('receipt');
        await print('receipt', ready.bytes);
      }
      toast.success(t('receipt:printer.printed'));
      onClose();
    } catch (failure) {
      if (network) {
        setError(
          t('receipt:network.failed', { name: network.name, reason: networkReason(t, failure) }),
        );
      } else {
        const key = printerFailureKey(failure);
        if (key) setError(t(key));
      }
    } finally {
      setBusy(null);
    }
  };

  const regularPrint = () => {
    onClose();
    void printInBrowser(receipt, language);
  };

  const percent = progress === null ? 0 : Math.round(progress * 100);

  return (
    <Dialog
      open={open}
      onClose={onClose}
      dismissible={busy !== 'print'}
      title={t('receipt:printer.title')}
      size="md"
      footer={
        <Button
          size="lg"
          className="w-full"
          onClick={() => void send()}
          disabled={!ready || busy !== null}
          loading={busy === 'print'}
          data-autofocus
        >
          <Printer className="size-5" aria-hidden />
          {busy === 'print'
            ? t('receipt:printer.sending', { percent })
            : t('receipt:printer.print')}
        </Button>
      }
    >
      <div className="flex flex-col gap-4">
        <div className="flex max-h-[45vh] justify-center overflow-y-auto rounded-xl bg-slate-100 p-3 dark:bg-slate-800">
          {ready?.preview ? (
            <img
              src={ready.preview}
              alt={t('receipt:printer.previewAlt')}
              className={`${previewWidth[paper]} h-auto shadow-sm`}
              data-testid="print-preview"
            />
          ) : (
            <div className="flex items-center gap-2 py-10 text-sm text-slate-500">
              <Spinner />
              {t('receipt:printer.preparing')}
            </div>
          )}
        </div>

        <PrinterChoices
          printers={networkPrinters}
          chosen={network}
          withBluetooth={hasBluetooth}
          onChoose={(id) => chooseNetwork('receipt', id)}
        />

        {!network && (
          <>
            <div className="flex items-center gap-3 rounded-xl border border-slate-200 p-3 dark:border-slate-700">
              <Bluetooth className="size-5 shrink-0 text-brand-600" aria-hidden />
              <div className="min-w-0 flex-1">
                {printer ? (
                  <div className="truncate font-medium" data-testid="receipt-printer-name">
                    {printer.name}
                  </div>
                ) : (
                  <>
                    <div className="font-medium">{t('receipt:printer.none')}</div>
                    <div className="text-xs text-slate-500">{t('receipt:printer.noneHint')}</div>
                  </>
                )}
              </div>
              <Button
                variant="outline"
                size="sm"
                onClick={() => void connect()}
                loading={busy === 'connect'}
                disabled={busy !== null}
              >
                {printer ? t('receipt:printer.change') : t('receipt:printer.connect')}
              </Button>
            </div>

            <PaperChoice role="receipt" paper={paper} />
          </>
        )}

        {error && (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        )}

        <p className="text-sm text-slate-500 dark:text-slate-400">
          {t('receipt:printer.notListed')}{' '}
          <button
            type="button"
            onClick={regularPrint}
            disabled={busy === 'print'}
            className="font-semibold text-brand-600 underline-offset-2 hover:underline"
          >
            {t('receipt:printer.usePrintScreen')}
          </button>
        </p>
      </div>
    </Dialog>
  );
}

/** The paper width a Bluetooth printer of this role prints on; remembered with the printer. */
export function PaperChoice({ role, paper }: { role: PrinterRole; paper: Paper }) {
  const { t } = useTranslation();
  return (
    <div className="flex items-center justify-between gap-3">
      <span className="text-sm font-medium">{t('receipt:printer.paper')}</span>
      <SegmentedControl
        label={t('receipt:printer.paper')}
        value={String(paper)}
        onChange={(value) => usePrinters.getState().setPaper(role, Number(value) as Paper)}
        options={PAPERS.map((each) => ({
          value: String(each),
          label: t(`receipt:printer.paperSize.${each}`),
        }))}
      />
    </div>
  );
}

/**
 * The choice between the Bluetooth printer (when the browser has one) and the shop's network
 * printers; nothing when the outlet has no network printer.
 */
export function PrinterChoices({
  printers,
  chosen,
  withBluetooth,
  onChoose,
}: {
  printers: NetworkPrinter[];
  chosen: NetworkPrinter | null;
  withBluetooth: boolean;
  onChoose: (id: number | null) => void;
}) {
  const { t } = useTranslation();
  if (printers.length === 0) return null;
  return (
    <div
      role="radiogroup"
      aria-label={t('receipt:network.choose')}
      className="flex flex-col gap-1.5"
    >
      {withBluetooth && (
        <PrinterChoice
          selected={!chosen}
          onSelect={() => onChoose(null)}
          icon={<Bluetooth className="size-4" aria-hidden />}
          label={t('receipt:network.bluetooth')}
        />
      )}
      {printers.map((each) => (
        <PrinterChoice
          key={each.id}
          selected={chosen?.id === each.id}
          onSelect={() => onChoose(each.id)}
          icon={<Network className="size-4" aria-hidden />}
          label={each.name}
          detail={`${each.host} · ${each.paper} mm`}
        />
      ))}
    </div>
  );
}

/** One printer to choose among the Bluetooth one and the shop's network printers. */
function PrinterChoice({
  selected,
  onSelect,
  icon,
  label,
  detail,
}: {
  selected: boolean;
  onSelect: () => void;
  icon: ReactNode;
  label: string;
  detail?: string;
}) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={selected}
      onClick={onSelect}
      className={cn(
        'flex items-center gap-3 rounded-xl border px-3 py-2.5 text-left text-sm',
        selected
          ? 'border-brand-600 bg-brand-50 text-brand-700 dark:bg-brand-500/15 dark:text-brand-100'
          : 'border-slate-200 hover:bg-slate-50 dark:border-slate-700 dark:hover:bg-slate-800',
      )}
    >
      <span className="shrink-0">{icon}</span>
      <span className="min-w-0 flex-1">
        <span className="block truncate font-medium">{label}</span>
        {detail && <span className="block truncate text-xs text-slate-500">{detail}</span>}
      </span>
    </button>
  );
}
