import { CircleCheck, Info, CircleAlert, X } from 'lucide-react';
import { useSyncExternalStore } from 'react';
import { useTranslation } from 'react-i18next';
import { Spinner } from '@/components/ui/spinner';
import { cn } from '@/lib/cn';
import { currentResending, subscribeResending } from '@/lib/idempotency';
import { type ToastTone, useToasts } from '@/stores/toasts';

const tones: Record<ToastTone, { box: string; icon: typeof Info }> = {
  // White on emerald-700 is 5.5:1; on the lighter 600 it stayed under the 4.5:1 of small text.
  success: { box: 'bg-emerald-700 text-white', icon: CircleCheck },
  error: { box: 'bg-red-600 text-white', icon: CircleAlert },
  info: { box: 'bg-slate-900 text-white dark:bg-slate-700', icon: Info },
};

export function ToastStack() {
  const { t } = useTranslation();
  const toasts = useToasts((state) => state.toasts);
  const dismiss = useToasts((state) => state.dismiss);
  const runAction = useToasts((state) => state.runAction);
  const resending = useSyncExternalStore(subscribeResending, currentResending);
  return (
    // Over an open sheet on a phone the toasts stack as cards in the strip above it: the newest in
    // front, the older ones as edges behind it until it goes.
    <div
      aria-live="polite"
      data-testid="toasts"
      className="pointer-events-none fixed inset-x-0 bottom-20 z-[60] flex flex-col items-center gap-2 px-4 md:top-4 md:bottom-auto md:items-end sheet-open:top-1 sheet-open:bottom-auto sheet-open:grid sheet-open:items-end sheet-open:justify-items-center sheet-open:*:[grid-area:1/1] sheet-open:[&>*:not(:last-child)]:h-11 sheet-open:[&>*:not(:last-child)]:overflow-hidden sheet-open:[&>*:not(:last-child)]:translate-y-1.5 sheet-open:[&>*:not(:last-child)]:scale-95 sheet-open:[&>:last-child]:relative print:hidden"
    >
      {resending && (
        <div
          data-testid="still-sending"
          className={cn(
            'flex w-full max-w-sm items-center gap-3 rounded-2xl px-4 py-3 text-sm shadow-lg',
            tones.info.box,
          )}
        >
          <Spinner className="size-5 shrink-0" />
          <p className="min-w-0 flex-1">{t('resend.stillSending', resending)}</p>
        </div>
      )}
      {toasts.map((toast) => {
        const Icon = tones[toast.tone].icon;
        return (
          <div
            key={toast.id}
            role={toast.tone === 'error' ? 'alert' : 'status'}
            data-tone={toast.tone}
            className={cn(
              'pointer-events-auto flex w-full max-w-sm items-center gap-3 rounded-2xl px-4 py-3 text-sm shadow-lg',
              tones[toast.tone].box,
            )}
          >
            <Icon className="size-5 shrink-0" aria-hidden="true" />
            <p className="min-w-0 flex-1">{toast.text}</p>
            {toast.action && (
              <button
                type="button"
                onClick={() => runAction(toast.id)}
                className="rounded-lg px-2 py-1 font-semibold underline-offset-2 hover:underline"
              >
                {toast.action.label}
              </button>
            )}
            <button
              type="button"
              onClick={() => dismiss(toast.id)}
              aria-label={t('toast.dismiss')}
              className="-m-1 rounded-lg p-1 opacity-80 hover:opacity-100"
            >
              <X className="size-4" />
            </button>
          </div>
        );
      })}
    </div>
  );
}
