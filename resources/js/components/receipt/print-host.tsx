import { router } from '@inertiajs/react';
import { useEffect } from 'react';
import { usePrintJob } from '@/components/receipt/print-job';
import { ReceiptView } from '@/components/receipt/receipt-view';

/** Where a receipt waits for the browser's print dialog; hidden on screen by the style sheet. */
export function ReceiptPrintHost() {
  const job = usePrintJob((state) => state.job);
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
      {job && (
        <ReceiptView
          receipt={job.receipt}
          language={job.language}
          variant="print"
          logo={job.logo}
        />
      )}
    </div>
  );
}
