import type { VisitOptions } from '@inertiajs/core';
import { router } from '@inertiajs/react';
import { useCallback, useState } from 'react';
import { i18n, translateError } from '@/lib/i18n';
import { sendAction } from '@/lib/idempotency';
import { problemOf } from '@/lib/requests';
import { toast } from '@/stores/toasts';

type Method = 'post' | 'put';
/** The page the server answered with; the screen reads its props. */
export type AnsweredPage = { props: Record<string, unknown> };
type Data = Record<string, string | number | boolean | null>;

export type OrderRequest = {
  /** Which action runs now; while one does, the other action buttons wait. */
  busy: string | null;
  send: (
    action: string,
    method: Method,
    url: string,
    data: Data,
    callbacks?: { onSuccess?: (page: AnsweredPage) => void; onError?: () => void },
  ) => void;
};

/** The text of the first field error, or the generic one. */
export function firstErrorText(errors: Record<string, string> | null | undefined): string {
  const first = Object.values(errors ?? {}).find((value) => typeof value === 'string' && value);
  return first ? translateError(first) : i18n.t('common:errors.generic');
}

/**
 * Sends one order action as a page visit that keeps the screen as it is. A refusal becomes an
 * error toast; the page answer and the live reloads bring the order's current state anyway.
 */
export function useOrderRequest(): OrderRequest {
  const [busy, setBusy] = useState<string | null>(null);
  const send = useCallback<OrderRequest['send']>((action, method, url, data, callbacks) => {
    const options: VisitOptions = {
      preserveScroll: true,
      preserveState: true,
      onStart: () => setBusy(action),
      onFinish: () => setBusy((current) => (current === action ? null : current)),
      onSuccess: (page) => callbacks?.onSuccess?.(page),
      onError: (errors) => {
        toast.error(firstErrorText(errors as Record<string, string>));
        callbacks?.onError?.();
      },
      // A lost connection or an expired session is the shell's to report; any other error
      // page keeps this screen and says that the action failed.
      onHttpException: (response) => {
        if (problemOf(response)) return;
        toast.error(i18n.t('common:errors.generic'));
        callbacks?.onError?.();
        return false;
      },
    };
    // A cancellation is resent under its key when its answer is lost; status and detail changes
    // carry the state they expect and are safe to repeat by hand.
    if (method === 'post') sendAction(method, url, data, options);
    else router[method](url, data, options);
  }, []);
  return { busy, send };
}
