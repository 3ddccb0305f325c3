import type { RequestPayload, VisitOptions } from '@inertiajs/core';
import { router } from '@inertiajs/react';
import { reportProblem } from '@/lib/shell';

// An action that creates something or takes money (an order, a round, a payment, a
// cancellation) is sent under one key for as long as the user's action lasts. When the answer is
// lost on the way back, the same request goes again under the same key, and the server answers
// with what the first one did instead of doing it twice.

export const IDEMPOTENCY_HEADER = 'Idempotency-Key';
/** Waits before each resend; their number is the number of resends. */
export const RESEND_DELAYS_MS = [500, 1_000, 2_000, 4_000];
/** A request without any answer this long is treated as lost and sent again. */
export const ANSWER_TIMEOUT_MS = 15_000;

/** 128 random bits as 32 lower-case hexadecimal characters. */
export function newActionKey(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/** Which try of how many is on its way while an action is being resent; null when none is. */
export type Resending = { attempt: number; total: number } | null;

let resending: Resending = null;
const listeners = new Set<() => void>();

function setResending(next: Resending) {
  resending = next;
  for (const listener of listeners) listener();
}

export function currentResending(): Resending {
  return resending;
}

export function subscribeResending(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

type Method = 'post' | 'put';
type Timers = {
  set: (run: () => void, ms: number) => unknown;
  clear: (timer: unknown) => void;
};
const windowTimers: Timers = {
  set: (run, ms) => window.setTimeout(run, ms),
  clear: (timer) => window.clearTimeout(timer as number),
};

/**
 * Sends one user action as a page visit under a key of its own, resending it with the same key
 * when no answer came (connection lost, or nothing for ANSWER_TIMEOUT_MS). The caller's onStart
 * runs once, before the first try, and onFinish once, after the last: a screen that disables its
 * button between the two cannot start a second action meanwhile. Only when every try went
 * unanswered does the shell report the lost connection (and the caller's onNetworkError run).
 */
export function sendAction(
  method: Method,
  url: string,
  data: RequestPayload,
  options: VisitOptions = {},
  timers: Timers = windowTimers,
): void {
  const key = newActionKey();
  const total = RESEND_DELAYS_MS.length + 1;
  let attempt = 1;

  const send = () => {
    let cancel: (() => void) | null = null;
    let timer: unknown = null;
    let unanswered = false;
    let retrying = false;
    const stopTimer = () => {
      if (timer !== null) timers.clear(timer);
      timer = null;
    };
    // True when another try follows; it is scheduled here.
    const tryAgain = () => {
      if (attempt >= total) return false;
      const delay = RESEND_DELAYS_MS[attempt - 1] ?? 0;
      attempt += 1;
      retrying = true;
      setResending({ attempt, total });
      timers.set(send, delay);
      return true;
    };
    const answered = () => {
      stopTimer();
      setResending(null);
    };

    router[method](url, data, {
      ...options,
      headers: { ...options.headers, [IDEMPOTENCY_HEADER]: key },
      onCancelToken: (token) => {
        cancel = token.cancel;
        options.onCancelToken?.(token);
      },
      onStart: (visit) => {
        timer = timers.set(() => {
          timer = null;
          unanswered = true;
          cancel?.();
        }, ANSWER_TIMEOUT_MS);
        if (attempt === 1) return options.onStart?.(visit);
      },
      onCancel: () => {
        stopTimer();
        if (!unanswered) options.onCancel?.();
      },
      onSuccess: (page) => {
        answered();
        return options.onSuccess?.(page);
      },
      onError: (errors) => {
        answered();
        return options.onError?.(errors);
      },
      onHttpException: (response) => {
        answered();
        return options.onHttpException?.(response);
      },
      onNetworkError: (error) => {
        stopTimer();
        if (tryAgain()) return false;
        setResending(null);
        return options.onNetworkError?.(error);
      },
      onFinish: (visit) => {
        stopTimer();
        if (unanswered && !retrying) {
          if (tryAgain()) return;
          setResending(null);
          reportProblem('offline');
        }
        if (retrying) return;
        options.onFinish?.(visit);
      },
    });
  };
  send();
}
