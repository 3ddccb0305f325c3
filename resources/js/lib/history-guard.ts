// Pages kept in the browser's history hold the props of whoever was signed in when they were
// shown. Over https the page client encrypts them and forgets the key at sign-out; on the shop's
// plain-http LAN it cannot, so Back would bring the previous person's screen back on a shared
// tablet. Every page is therefore stamped with the sign-in it was received under, and a page
// whose stamp is not the current one is never shown from history: it is fetched again, and the
// server answers with whatever this browser may see now (the sign-in page, after a sign-out).

import { readStorage, writeStorage } from '@/lib/storage';

/** The page member that carries the stamp; the page client keeps unknown members in history. */
export const STAMP_MEMBER = 'signIn';
export const SIGN_IN_STORAGE_KEY = 'bilumo.signIn';

export type SignIn = { stamp: string; user: number | null };

export type StampedPage = {
  clearHistory?: boolean;
  props?: { auth?: { user?: { id?: number } | null } | null };
  [STAMP_MEMBER]?: string;
};

function userOf(page: StampedPage): number | null {
  const id = page.props?.auth?.user?.id;
  return typeof id === 'number' ? id : null;
}

export function freshStamp(): string {
  // Not a secret, only distinct; randomUUID is missing on plain-http pages.
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
}

/**
 * The sign-in a page from the server belongs to. Signing in and out send `clearHistory`;
 * a change of user without it (a session that ended on its own) starts a new one as well.
 */
export function nextSignIn(
  current: SignIn | null,
  page: StampedPage,
  fresh: () => string = freshStamp,
): SignIn {
  const user = userOf(page);
  if (current && !page.clearHistory && current.user === user) return current;
  return { stamp: fresh(), user };
}

/**
 * Whether a history entry may be shown again as it was kept. Entries without a page are the
 * page client's own business; encrypted ones are unreadable here and are guarded by their key.
 */
export function mayRestore(state: unknown, current: SignIn | null): boolean {
  const page = (state as { page?: unknown } | null)?.page;
  if (page === undefined || page === null) return true;
  if (typeof page !== 'object' || page instanceof ArrayBuffer) return true;
  return current !== null && (page as StampedPage)[STAMP_MEMBER] === current.stamp;
}

function readSignIn(): SignIn | null {
  try {
    const value = JSON.parse(readStorage(SIGN_IN_STORAGE_KEY, 'session') ?? 'null') as unknown;
    if (value && typeof value === 'object' && typeof (value as SignIn).stamp === 'string') {
      const user = (value as SignIn).user;
      return { stamp: (value as SignIn).stamp, user: typeof user === 'number' ? user : null };
    }
  } catch {
    // Unreadable: start afresh.
  }
  return null;
}

export type HistoryGuardHost = {
  /** Loads the current address afresh from the server, in place of the history entry. */
  refetch: () => void;
  /** Calls back with every page the server sends, before it is shown and kept in history. */
  onServerPage: (callback: (page: StampedPage) => void) => void;
  isBackForwardLoad: () => boolean;
  /** A page of another sign-in arrived: whatever still holds the previous one's data must go. */
  onNewSignIn?: () => void;
};

/**
 * Stamps the first page and every later one from the server, and refuses history entries of
 * another sign-in. Runs before the page client starts so that its own Back handling comes second.
 */
export function installHistoryGuard(initialPage: StampedPage | null, host: HistoryGuardHost): void {
  // Kept per tab: the tab's history spans the documents loaded in it.
  let current = readSignIn();
  const take = (page: StampedPage) => {
    const before = current?.stamp;
    current = nextSignIn(current, page);
    page[STAMP_MEMBER] = current.stamp;
    writeStorage(SIGN_IN_STORAGE_KEY, JSON.stringify(current), 'session');
    return before !== current.stamp;
  };
  if (initialPage) take(initialPage);
  host.onServerPage((page) => {
    if (take(page)) host.onNewSignIn?.();
  });

  // A document loaded by Back or Forward: the page client would show the kept entry instead of
  // the page the server has just sent. Dropping the entry's page makes it use the fresh one.
  if (host.isBackForwardLoad() && !mayRestore(window.history.state, current)) {
    window.history.replaceState(null, '', window.location.href);
  }

  window.addEventListener(
    'popstate',
    (event) => {
      if (mayRestore(event.state, current)) return;
      event.stopImmediatePropagation();
      host.refetch();
    },
    true,
  );

  // A document restored whole from the back-forward cache shows what it showed when left.
  window.addEventListener('pageshow', (event) => {
    if (!event.persisted) return;
    const latest = readSignIn();
    if (latest && latest.stamp !== current?.stamp) window.location.reload();
  });
}
