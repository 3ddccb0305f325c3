import { ChefHat } from 'lucide-react';
import { useCallback, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { printerFailureKey } from '@/components/receipt/printer-dialog';
import { useReceiptContext } from '@/components/receipt/use-receipt-context';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { SegmentedControl } from '@/components/ui/inputs';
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
  PAPERS,
  type Paper,
  paperColumns,
  type PrintLine,
} from '@/lib/printing/layout';
import { NoPrinterError, usePrinters } from '@/stores/printer-store';
import { toast } from '@/stores/toasts';

// Kitchen checker tickets: printed straight after the order action on this device. A ticket
// that fails is reported with a way to print it again; the order action itself always stands.

function checkerBytes(lines: PrintLine[]): Uint8Array {
  const paper = usePrinters.getState().paper.checker;
  return encodeEscPos(layoutLines(lines, paperColumns[paper]));
}

type Outcome = 'printed' | 'failed';

async function sendTicket(
  t: Translate,
  number: number,
  lines: () => PrintLine[],
): Promise<Outcome> {
  if (!bluetooth()) {
    toast.error(t('receipt:checker.unsupportedTicket', { number }));
    return 'failed';
  }
  const again = () => void sendTicket(t, number, lines);
  try {
    await usePrinters.getState().print('checker', checkerBytes(lines()));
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
  const { outlet, language } = useReceiptContext();
  const enabled = Boolean(outlet.checker_enabled);
  const timezone = outlet.timezone;

  const ticket = useCallback(
    async (order: CheckerOrder, kind: CheckerTicket) => {
      if (!enabled) return;
      const fixed = i18n.getFixedT(language);
      const outcome = await sendTicket(t, order.number, () =>
        checkerLines(order, kind, fixed, language, timezone),
      );
      if (outcome === 'printed' && kind.kind === 'reprint')
        toast.success(t('receipt:checker.reprinted', { number: order.number }));
    },
    [enabled, i18n, language, t, timezone],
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
  const { language } = useReceiptContext();
  const printer = usePrinters((state) => state.printers.checker);
  const paper = usePrinters((state) => state.paper.checker);
  const { choose, forget, setPaper } = usePrinters.getState();
  const [busy, setBusy] = useState<'connect' | 'test' | null>(null);
  const [error, setError] = useState('');
  const supported = bluetooth() !== null;

  const connect = async () => {
    setBusy('connect');
    setError('');
    try {
      await choose('checker');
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
    try {
      if (!usePrinters.getState().printers.checker) await choose('checker');
      const lines = checkerTestLines(i18n.getFixedT(language));
      await usePrinters.getState().print('checker', checkerBytes(lines));
      toast.success(t('receipt:checker.testPrinted'));
    } catch (failure) {
      const key = printerFailureKey(failure);
      if (key) setError(t(key));
    } finally {
      setBusy(null);
    }
  };

  return (
    <Dialog
      open={open}
      onClose={onClose}
      dismissible={busy !== 'test'}
      title={t('receipt:checker.title')}
      description={t('receipt:checker.description')}
    >
      {!supported ? (
        <p role="alert" className="text-sm text-amber-700 dark:text-amber-300">
          {t('receipt:checker.unsupported')}
        </p>
      ) : (
        <div className="flex flex-col gap-4">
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
          <div className="flex items-center justify-between gap-3">
            <span className="text-sm font-medium">{t('receipt:printer.paper')}</span>
            <SegmentedControl
              label={t('receipt:printer.paper')}
              value={String(paper)}
              onChange={(value) => setPaper('checker', Number(value) as Paper)}
              options={PAPERS.map((each) => ({
                value: String(each),
                label: t(`receipt:printer.paperSize.${each}`),
              }))}
            />
          </div>
          {error && (
            <p role="alert" className="text-sm text-red-600 dark:text-red-400">
              {error}
            </p>
          )}
          <div className="flex flex-col gap-2 sm:flex-row">
            <Button
              className="flex-1"
              onClick={() => void test()}
              loading={busy === 'test'}
              disabled={busy !== null}
            >
              {t('receipt:checker.printTest')}
            </Button>
            {printer && (
              <Button variant="ghost" className="flex-1" onClick={() => forget('checker')}>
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
