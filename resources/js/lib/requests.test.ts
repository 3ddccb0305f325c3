import { afterEach, describe, expect, it, vi } from 'vitest';
import { problemOf, retryWhenExpired } from '@/lib/requests';

describe('problemOf', () => {
  it.each([
    // An expired session is never a page to show, whatever the server rendered for it.
    [{ status: 419, headers: { 'x-inertia': 'true' } }, 'expired'],
    [{ status: 419, headers: {} }, 'expired'],
    // The server's own error pages are shown as pages.
    [{ status: 403, headers: { 'x-inertia': 'true' } }, null],
    [{ status: 500, headers: { 'x-inertia': 'true' } }, null],
    // Something between us and the server answered (a proxy, a captive portal).
    [{ status: 502, headers: {} }, 'failed'],
    [{ status: 200 }, 'failed'],
  ])('%j is %s', (response, problem) => {
    expect(problemOf(response)).toBe(problem);
  });
});

describe('retryWhenExpired', () => {
  afterEach(() => vi.useRealTimers());

  it('sends an expired request once more, and only once', () => {
    vi.useFakeTimers();
    const resend = vi.fn();
    expect(retryWhenExpired(resend, false)({ status: 419 })).toBe(false);
    vi.runAllTimers();
    expect(resend).toHaveBeenCalledTimes(1);

    // The repeat itself is not repeated: the shell's toast takes over.
    expect(retryWhenExpired(resend, true)({ status: 419 })).toBeUndefined();
    expect(retryWhenExpired(resend, false)({ status: 500 })).toBeUndefined();
    vi.runAllTimers();
    expect(resend).toHaveBeenCalledTimes(1);
  });
});
