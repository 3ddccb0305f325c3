import type { TFunction } from 'i18next';
import { NetworkPrintError, retryNetworkJob, settleNetworkJob } from '@/lib/printing/network';
import { translateError } from '@/lib/i18n';
import { toast } from '@/stores/toasts';

/** Why a network job did not print, in the viewer's language. */
export function networkReason(t: TFunction, error: unknown): string {
  const code = error instanceof NetworkPrintError ? error.code : 'unknown';
  const own = `receipt:network.reasons.${code}`;
  if (t(own, { defaultValue: '' })) return t(own);
  const shared = translateError(code);
  return shared && shared !== code ? shared : t('receipt:network.reasons.unknown');
}

/**
 * The failure toast of a network job, with "Retry" when the server kept the job: retrying sends
 * the same bytes again and reports the outcome the same way.
 */
export function reportNetworkFailure(
  t: TFunction,
  printerName: string,
  error: unknown,
  onPrinted?: () => void,
): void {
  const job = error instanceof NetworkPrintError ? error.job : null;
  toast.error(
    t('receipt:network.failed', { name: printerName, reason: networkReason(t, error) }),
    job
      ? {
          label: t('receipt:network.retry'),
          run: () => {
            retryNetworkJob(job.id)
              .then((again) => settleNetworkJob(again))
              .then(
                () => onPrinted?.(),
                (next: unknown) => reportNetworkFailure(t, printerName, next, onPrinted),
              );
          },
        }
      : undefined,
  );
}
