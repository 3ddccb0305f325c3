import type { VisitOptions } from '@inertiajs/core';
import { beforeEach, describe, expect, it, vi } from 'vitest';

// Each try the module makes: its options, so the test can play the server's part.
const tries: VisitOptions[] = [];
const reported: string[] = [];

vi.mock('@inertiajs/react', () => ({
  router: {
    post: (_url: string, _data: unknown, options: VisitOptions) => {
      tries.push(options);
    },
  },
}));
vi.mock('@/lib/shell', () => ({ reportProblem: (problem: string) => reported.push(problem) }));

const { ANSWER_TIMEOUT_MS, RESEND_DELAYS_MS, currentResending, sendAction } =
  await import('./idempotency');

// Timers the test runs by hand.
type Pending = { run: () => void; ms: number };
let pending: Pending[] = [];
const timers = {
  set: (run: () => void, ms: number) => {
    const timer = { run, ms };
    pending.push(timer);
    return timer;
  },
  clear: (timer: unknown) => {
    pending = pending.filter((candidate) => candidate !== timer);
  },
};
function runTimer(ms: number) {
  const timer = pending.find((candidate) => candidate.ms === ms);
  if (!timer) throw new Error(`no timer of ${ms} ms among ${pending.map((p) => p.ms).join(', ')}`);
  pending = pending.filter((candidate) => candidate !== timer);
  timer.run();
}

// What Inertia does for one try that ends in a lost connection, an answer, or a cancellation.
const visit = {} as never;
function start(options: VisitOptions) {
  const cancel = vi.fn(() => {
    options.onCancel?.();
    options.onFinish?.(visit);
  });
  options.onCancelToken?.({ cancel });
  options.onStart?.(visit);
  return cancel;
}
function loseConnection(options: VisitOptions) {
  const global = options.onNetworkError?.(visit) !== false;
  options.onFinish?.(visit);
  return global;
}
function answer(options: VisitOptions) {
  options.onSuccess?.(visit);
  options.onFinish?.(visit);
}

function callbacks() {
  return {
    onStart: vi.fn(),
    onSuccess: vi.fn(),
    onFinish: vi.fn(),
    onNetworkError: vi.fn(),
  };
}

beforeEach(() => {
  tries.length = 0;
  reported.length = 0;
  pending = [];
});

describe('sendAction', () => {
  it('resends a lost action under the same key until an answer comes, as one action', () => {
    const caller = callbacks();
    sendAction('post', '/orders', { a: 1 }, caller, timers);
    start(tries[0]!);
    expect(loseConnection(tries[0]!)).toBe(false);
    expect(currentResending()).toEqual({ attempt: 2, total: RESEND_DELAYS_MS.length + 1 });
    runTimer(RESEND_DELAYS_MS[0]!);
    start(tries[1]!);
    loseConnection(tries[1]!);
    runTimer(RESEND_DELAYS_MS[1]!);
    start(tries[2]!);
    answer(tries[2]!);

    const keys = tries.map((options) => options.headers?.['Idempotency-Key']);
    expect(keys).toHaveLength(3);
    expect(keys[0]).toMatch(/^[0-9a-f]{32}$/);
    expect(new Set(keys).size).toBe(1);
    expect(caller.onStart).toHaveBeenCalledTimes(1);
    expect(caller.onFinish).toHaveBeenCalledTimes(1);
    expect(caller.onSuccess).toHaveBeenCalledTimes(1);
    expect(caller.onNetworkError).not.toHaveBeenCalled();
    expect(currentResending()).toBeNull();
    expect(pending).toEqual([]);
  });

  it('gives up after the last try and only then reports the lost connection', () => {
    const caller = callbacks();
    sendAction('post', '/orders', {}, caller, timers);
    const total = RESEND_DELAYS_MS.length + 1;
    for (let index = 0; index < total; index += 1) {
      start(tries[index]!);
      const global = loseConnection(tries[index]!);
      const last = index === total - 1;
      expect(global).toBe(last);
      expect(caller.onFinish).toHaveBeenCalledTimes(last ? 1 : 0);
      if (!last) runTimer(RESEND_DELAYS_MS[index]!);
    }
    expect(tries).toHaveLength(total);
    expect(caller.onNetworkError).toHaveBeenCalledTimes(1);
    expect(currentResending()).toBeNull();
  });

  it('treats a try without any answer as lost, without telling the caller it was cancelled', () => {
    const caller = { ...callbacks(), onCancel: vi.fn() };
    sendAction('post', '/orders/7/payments', {}, caller, timers);
    const cancel = start(tries[0]!);
    runTimer(ANSWER_TIMEOUT_MS);
    expect(cancel).toHaveBeenCalled();
    expect(caller.onCancel).not.toHaveBeenCalled();
    expect(caller.onFinish).not.toHaveBeenCalled();
    runTimer(RESEND_DELAYS_MS[0]!);
    start(tries[1]!);
    answer(tries[1]!);
    expect(tries[1]!.headers?.['Idempotency-Key']).toBe(tries[0]!.headers?.['Idempotency-Key']);
    expect(caller.onSuccess).toHaveBeenCalledTimes(1);
    expect(caller.onFinish).toHaveBeenCalledTimes(1);
    expect(reported).toEqual([]);
  });

  it('gives every action a key of its own', () => {
    sendAction('post', '/orders', {}, {}, timers);
    sendAction('post', '/orders', {}, {}, timers);
    expect(tries[0]!.headers?.['Idempotency-Key']).not.toBe(tries[1]!.headers?.['Idempotency-Key']);
  });
});
