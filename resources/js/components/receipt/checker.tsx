import type { TFunction } from 'i18next';
import { ChefHat } from 'lucide-react';
import { useCallback, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { networkReason, reportNetworkFailure } from '@/components/receipt/network-failure';
import {
  PaperChoice,
  PrinterChoices,
  printerFailureKey,
} from '@/components/receipt/printer-dialog';
import { useReceiptContext } from '@/components/receipt/use-receipt-context';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { type Translate } from '@/lib/format';
import { bluetooth, isChooserClosed } from '@/lib/printing/bluetooth';
import {
  type CheckerOrder,
  checkerLines,
  checkerTestLines,
  type CheckerTicket,
} from '@/lib/printing/checker';
import { encodeEscPos } from '@/lib/printing/escpos';
import {
  layoutLines,
  type Paper,
  paperColumns,
  type PrintLine,
  toPaper,
} from '@/lib/printing/layout';
import {
  type NetworkPrinter,
  printersFor,
  queueNetworkJob,
  settleNetworkJob,
} from '@/lib/printing/network';
import { NoPrinterError, usePrinters } from '@/stores/printer-store';
import { toast } from '@/stores/toasts';

// Kitchen checker tickets: printed straight after the order action on this device. A ticket
// that fails is reported with a way to print it again; the order action itself always stands.

function checkerBytes(lines: PrintLine[], paper?: Paper): Uint8Array {
  const width = paper ?? usePrinters.getState().paper.checker;
  return encodeEscPos(layoutLines(lines, paperColumns[width]));
}

type Target =
  { kind: 'bluetooth' } | { kind: 'network'; printer: NetworkPrinter } | { kind: 'unsupported' };

/**
 * Where this device's checker tickets go: the network printer chosen here; else the Bluetooth
 * checker chosen here; else the outlet's kitchen printer on the network; else Bluetooth, which
 * asks for a printer when none is chosen.
 */
export function checkerTarget(printers: NetworkPrinter[]): Target {
  const state = usePrinters.getState();
  const network = printersFor(printers, 'checker');
  const chosen = network.find((printer) => printer.id === state.network.checker);
  if (chosen) return { kind: 'network', printer: chosen };
  const supported = bluetooth() !== null;
  if (supported && state.printers.checker) return { kind: 'bluetooth' };
  if (network[0]) return { kind: 'network', printer: network[0] };
  return supported ? { kind: 'bluetooth' } : { kind: 'unsupported' };
}

type Outcome = 'printed' | 'failed';

async function sendTicket(
  t: Translate & TFunction,
  number: number,
  lines: () => PrintLine[],
  printers: NetworkPrinter[],
  onPrinted?: () => void,
): Promise<Outcome> {
  const target = checkerTarget(printers);
  if (target.kind === 'unsupported') {
    toast.error(t('receipt:checker.unsupportedTicket', { number }));
    return 'failed';
  }
  if (target.kind === 'network') {
    try {
      const bytes = checkerBytes(lines(), toPaper(target.printer.paper));
      await settleNetworkJob(await queueNetworkJob(target.printer.id, bytes));
      onPrinted?.();
      return 'printed';
    } catch (error) {
      reportNetworkFailure(t, target.printer.name, error, onPrinted);
      return 'failed';
    }
  }
  const again = () => void sendTicket(t, number, lines, printers, onPrinted);
  try {
    await usePrinters.getState().print('checker', checkerBytes(lines()));
    onPrinted?.();
    return 'printed';
  } catch (error) {
    if (error instanceof NoPrinterError) {
      toast.error(t('receipt:checker.noPrinter', { number }), {
        label: t('receipt:checker.choosePrinter'),
        run: () => {
          usePrinters
            .getState()
            .choose('checker')
            .then(again, (failure: unknown) => {
              if (!isChooserClosed(failure)) {
                const key = printerFailureKey(failure);
                if (key) toast.error(t(key));
              }
            });
        },
      });
    } else {
      toast.error(t('receipt:checker.failed', { number }), {
        label: t('receipt:checker.printAgain'),
        run: again,
      });
    }
    return 'failed';
  }
}

export type Checker = {
  /** True when the outlet prints checker tickets; every call below is a no-op otherwise. */
  enabled: boolean;
  /** The ticket of one round: 1 when an order is placed, 2 and above for additions. */
  printRound: (order: CheckerOrder, round: number) => Promise<void>;
  printCancellation: (order: CheckerOrder, reason: string) => Promise<void>;
  reprint: (order: CheckerOrder) => Promise<void>;
  printTest: () => Promise<void>;
};

/** Checker printing for the register and the orders screen. */
export function useChecker(): Checker {
  const { t, i18n } = useTranslation();
  const { outlet, language, printers } = useReceiptContext();
  const enabled = Boolean(outlet.checker_enabled);
  const timezone = outlet.timezone;

  const ticket = useCallback(
    async (order: CheckerOrder, kind: CheckerTicket) => {
      if (!enabled) return;
      const fixed = i18n.getFixedT(language);
      const reprinted =
        kind.kind === 'reprint'
          ? () => toast.success(t('receipt:checker.reprinted', { number: order.number }))
          : undefined;
      await sendTicket(
        t,
        order.number,
        () => checkerLines(order, kind, fixed, language, timezone),
        printers,
        reprinted,
      );
    },
    [enabled, i18n, language, t, timezone, printers],
  );

  const printTest = useCallback(async () => {
    const fixed = i18n.getFixedT(language);
    try {
      await usePrinters.getState().print('checker', checkerBytes(checkerTestLines(fixed)));
      toast.success(t('receipt:checker.testPrinted'));
    } catch (error) {
      const key = printerFailureKey(error);
      if (key) toast.error(t(key));
    }
  }, [i18n, language, t]);

  return useMemo(
    () => ({
      enabled,
      printRound: (order, round) => ticket(order, { kind: 'round', round }),
      printCancellation: (order, reason) => ticket(order, { kind: 'cancellation', reason }),
      reprint: (order) => ticket(order, { kind: 'reprint' }),
      printTest,
    }),
    [enabled, ticket, printTest],
  );
}

export function CheckerDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { t, i18n } = useTranslation();
  const { language, printers } = useReceiptContext();
  const printer = usePrinters((state) => state.printers.checker);
  const paper = usePrinters((state) => state.paper.checker);
  // Read so the dialog follows a change of the network choice.
  usePrinters((state) => state.network.checker);
  const { choose, forget, chooseNetwork } = usePrinters.getState();
  const [busy, setBusy] = useState<'connect' | 'test' | null>(null);
  const [error, setError] = useState('');
  const supported = bluetooth() !== null;
  const networkPrinters = printersFor(printers, 'checker');
  const target = checkerTarget(printers);
  const network = target.kind === 'network' ? target.printer : null;

  const connect = async () => {
    setBusy('connect');
    setError('');
    try {
      await choose('checker');
      chooseNetwork('checker', null);
    } catch (failure) {
      const key = printerFailureKey(failure);
      if (key) setError(t(key));
    } finally {
      setBusy(null);
    }
  };

  const test = async () => {
    setBusy('test');
    setError('');
    const lines = checkerTestLines(i18n.getFixedT(language));
    try {
      if (network) {
        const bytes = checkerBytes(lines, toPaper(network.paper));
        await settleNetworkJob(await queueNetworkJob(network.id, bytes));
      } else {
        if (!usePrinters.getState().printers.checker) await choose('checker');
        await usePrinters.getState().print('checker', checkerBytes(lines));
      }
      toast.success(t('receipt:checker.testPrinted'));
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

  const bluetoothBox = (
    <>
      <div className="flex items-center gap-3 rounded-xl border border-slate-200 p-3 dark:border-slate-700">
        <ChefHat className="size-5 shrink-0 text-brand-600" aria-hidden />
        <div className="min-w-0 flex-1 truncate font-medium" data-testid="checker-printer-name">
          {printer ? printer.name : t('receipt:checker.none')}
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
      <PaperChoice role="checker" paper={paper} />
    </>
  );

  return (
    <Dialog
      open={open}
      onClose={onClose}
      dismissible={busy !== 'test'}
      title={t('receipt:checker.title')}
      description={t('receipt:checker.description')}
    >
      {!supported && networkPrinters.length === 0 ? (
        <p role="alert" className="text-sm text-amber-700 dark:text-amber-300">
          {t('receipt:checker.unsupported')}
        </p>
      ) : (
        <div className="flex flex-col gap-4">
          <PrinterChoices
            printers={networkPrinters}
            chosen={network}
            withBluetooth={supported}
            onChoose={(id) => chooseNetwork('checker', id)}
          />
          {!network && bluetoothBox}
          {error && (
            <p role="alert" className="text-sm text-red-600 dark:text-red-400">
              {error}
            </p>
          )}
          <div className="flex flex-col gap-2 sm:flex-row">
            <Button
              className="sm:flex-1"
              onClick={() => void test()}
              loading={busy === 'test'}
              disabled={busy !== null}
            >
              {t('receipt:checker.printTest')}
            </Button>
            {printer && !network && (
              <Button variant="ghost" className="sm:flex-1" onClick={() => forget('checker')}>
                {t('receipt:checker.disconnect')}
              </Button>
            )}
          </div>
        </div>
      )}
    </Dialog>
  );
}

/** The register header's button; shown only where the outlet prints checkers. */
export function CheckerButton({ className }: { className?: string }) {
  const { t } = useTranslation();
  const { outlet } = useReceiptContext();
  const [open, setOpen] = useState(false);
  if (!outlet.checker_enabled) return null;
  return (
    <>
      <Button variant="outline" size="sm" className={className} onClick={() => setOpen(true)}>
        <ChefHat className="size-4" aria-hidden />
        {t('receipt:checker.button')}
      </Button>
      <CheckerDialog open={open} onClose={() => setOpen(false)} />
    </>
  );
}
