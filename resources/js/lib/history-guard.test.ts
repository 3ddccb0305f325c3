// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  installHistoryGuard,
  mayRestore,
  nextSignIn,
  SIGN_IN_STORAGE_KEY,
  type SignIn,
  type StampedPage,
} from '@/lib/history-guard';

const as = (id: number | null, extra: Partial<StampedPage> = {}): StampedPage => ({
  props: { auth: { user: id === null ? null : { id } } },
  ...extra,
});

describe('nextSignIn', () => {
  const a: SignIn = { stamp: 'a', user: 5 };
  it.each<[string, SignIn | null, StampedPage, string]>([
    ['keeps the sign-in across pages of the same user', a, as(5), 'a'],
    ['starts one for the first page of a tab', null, as(5), 'new'],
    [
      'starts one when the server clears the history (sign-in, sign-out)',
      a,
      as(5, { clearHistory: true }),
      'new',
    ],
    ['starts one when the user changed without it (an ended session)', a, as(null), 'new'],
    ['starts one for another person', a, as(6), 'new'],
  ])('%s', (_, current, page, stamp) => {
    expect(nextSignIn(current, page, () => 'new').stamp).toBe(stamp);
  });
});

describe('mayRestore', () => {
  const current: SignIn = { stamp: 'b', user: null };
  it.each<[string, unknown, boolean]>([
    ['an entry of this sign-in', { page: { signIn: 'b' } }, true],
    ['an entry of an earlier sign-in', { page: { signIn: 'a' } }, false],
    ['an entry without a stamp', { page: { component: 'Pos' } }, false],
    ['an entry without a page (the client handles it)', { scrollRegions: [] }, true],
    ['no state at all', null, true],
    ['an encrypted entry (guarded by its key)', { page: new ArrayBuffer(8) }, true],
  ])('%s', (_, state, expected) => {
    expect(mayRestore(state, current)).toBe(expected);
  });

  it('restores nothing stamped before any sign-in is known', () => {
    expect(mayRestore({ page: { signIn: 'b' } }, null)).toBe(false);
  });
});

describe('installHistoryGuard', () => {
  const listeners: [string, EventListener, boolean][] = [];
  const add = window.addEventListener.bind(window);
  afterEach(() => {
    for (const [type, listener, capture] of listeners.splice(0))
      window.removeEventListener(type, listener, capture);
    sessionStorage.clear();
    vi.restoreAllMocks();
  });

  function install(initial: StampedPage) {
    vi.spyOn(window, 'addEventListener').mockImplementation((type, listener, options) => {
      listeners.push([type, listener as EventListener, options === true]);
      add(type, listener, options);
    });
    let serverPage: (page: StampedPage) => void = () => {};
    const refetch = vi.fn();
    installHistoryGuard(initial, {
      refetch,
      onServerPage: (callback) => (serverPage = callback),
      isBackForwardLoad: () => false,
    });
    return { refetch, serverPage: (page: StampedPage) => serverPage(page) };
  }

  it("fetches an entry of the previous person instead of showing it, and keeps the client's own Back for the rest", () => {
    const first = as(5);
    const guard = install(first);
    const signedOut = as(null, { clearHistory: true });
    guard.serverPage(signedOut);
    expect(signedOut.signIn).not.toBe(first.signIn);

    const laterHandler = vi.fn();
    window.addEventListener('popstate', laterHandler);
    window.dispatchEvent(new PopStateEvent('popstate', { state: { page: first } }));
    expect(guard.refetch).toHaveBeenCalledTimes(1);
    expect(laterHandler).not.toHaveBeenCalled();

    window.dispatchEvent(new PopStateEvent('popstate', { state: { page: signedOut } }));
    expect(guard.refetch).toHaveBeenCalledTimes(1);
    expect(laterHandler).toHaveBeenCalledTimes(1);
  });

  it('carries the sign-in across documents of the tab', () => {
    const first = as(5);
    install(first);
    expect(JSON.parse(sessionStorage.getItem(SIGN_IN_STORAGE_KEY) ?? '{}')).toEqual({
      stamp: first.signIn,
      user: 5,
    });
    // A reload of the same person's screen keeps the stamp, so their history stays usable.
    const reloaded = as(5);
    install(reloaded);
    expect(reloaded.signIn).toBe(first.signIn);
  });
});
