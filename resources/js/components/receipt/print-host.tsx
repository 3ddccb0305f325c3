import { router } from '@inertiajs/react';
import { createElement, useEffect } from 'react';
import { loadedReceiptView, usePrintJob } from '@/components/receipt/print-job';

/** Where a receipt waits for the browser's print dialog; hidden on screen by the style sheet. */
export function ReceiptPrintHost() {
  const job = usePrintJob((state) => state.job);
  const view = loadedReceiptView();
  useEffect(
    () =>
      router.on('navigate', () => {
        const current = usePrintJob.getState().job;
        if (current && current.path !== window.location.pathname)
          usePrintJob.setState({ job: null });
      }),
    [],
  );
  return (
    <div id="print-host" className="hidden print:block">
      {job &&
        view &&
        createElement(view, {
          receipt: job.receipt,
          language: job.language,
          variant: 'print',
          logo: job.logo,
        })}
    </div>
  );
}
