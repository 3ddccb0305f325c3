// Every change on the menu screens goes through here, so a refusal, a server failure or a lost
// connection always ends in a toast and the screen stays where the user was.
import { router } from '@inertiajs/react';
import { i18n, translateError } from '@/lib/i18n';
import { problemOf } from '@/lib/requests';
import { toast } from '@/stores/toasts';

type Method = 'post' | 'put' | 'delete';
type VisitOptions = NonNullable<Parameters<typeof router.visit>[1]>;

export type MenuRequest = {
  onSuccess?: () => void;
  onFailure?: () => void;
  onFinish?: () => void;
  /** Only these props are refreshed by the answer. */
  only?: string[];
  forceFormData?: boolean;
  /** Runs beside other visits instead of cancelling them (quick switches on a list). */
  async?: boolean;
  /** False when the answer opens another screen, which should start at its top. */
  preserveScroll?: boolean;
};

export function genericError(): void {
  toast.error(i18n.t('common:errors.generic'));
}

/** The first field error as a toast, in the code's text. */
export function showFieldErrors(errors: Record<string, string | string[]>): void {
  const first = Object.values(errors)[0];
  const text = translateError(Array.isArray(first) ? first[0] : first);
  if (text) toast.error(text);
  else genericError();
}

export function send(
  method: Method,
  url: string,
  data: Record<string, unknown>,
  request: MenuRequest = {},
): void {
  let failed = false;
  const fail = () => {
    failed = true;
    request.onFailure?.();
  };
  const options: VisitOptions = {
    preserveScroll: request.preserveScroll ?? true,
    // The dialogs and the editor keep what was typed across the redirect back.
    preserveState: true,
    ...(request.only ? { only: request.only } : {}),
    ...(request.async ? { async: true } : {}),
    ...(request.forceFormData
      ? { forceFormData: true, queryStringArrayFormat: 'indices' as const }
      : {}),
    onSuccess: () => {
      if (!failed) request.onSuccess?.();
    },
    onError: (errors) => {
      showFieldErrors(errors as Record<string, string>);
      fail();
    },
    // A lost connection or an expired session is the shell's to report; an error page keeps
    // this screen and says that the change failed.
    onHttpException: (response) => {
      fail();
      if (problemOf(response)) return;
      genericError();
      return false;
    },
    onNetworkError: () => {
      fail();
    },
    onFinish: () => request.onFinish?.(),
  };
  if (method === 'delete') router.delete(url, options);
  else router[method](url, data as never, options);
}
