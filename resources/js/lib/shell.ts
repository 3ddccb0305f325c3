import { router } from '@inertiajs/react';
import { startHeartbeat } from '@/lib/desktop';
import { installHistoryGuard, type StampedPage } from '@/lib/history-guard';
import { i18n, type Message, setLanguage, translateMessage } from '@/lib/i18n';
import { installLive } from '@/lib/live/connection';
import type { LiveProps } from '@/lib/live/controller';
import { problemOf, type RequestProblem } from '@/lib/requests';
import { toast, useToasts } from '@/stores/toasts';

type PageObject = StampedPage & {
  component: string;
  props: { locale?: unknown };
  liveProps?: LiveProps | null;
};

/** The flash values "success" and "error" become toasts; screens read the named ones. */
export function showFlash(flash: Record<string, unknown> | null | undefined): void {
  if (!flash) return;
  const success = translateMessage(flash.success as Message);
  if (success) toast.success(success);
  const error = translateMessage(flash.error as Message);
  if (error) toast.error(error);
}

const problemTexts: Record<RequestProblem, string> = {
  offline: 'connection.lost',
  expired: 'connection.expired',
  failed: 'connection.failed',
};
const shownProblems = new Map<RequestProblem, number>();

/** One toast per kind of problem at a time, however many requests meet it. */
export function reportProblem(problem: RequestProblem): void {
  const shown = shownProblems.get(problem);
  if (shown !== undefined && useToasts.getState().toasts.some((item) => item.id === shown)) return;
  shownProblems.set(problem, toast.error(i18n.t(problemTexts[problem])));
}

export function readEmbeddedPage(): PageObject | null {
  try {
    const text = document.querySelector('script[data-page="app"]')?.textContent;
    return text ? (JSON.parse(text) as PageObject) : null;
  } catch {
    return null;
  }
}

function isBackForwardLoad(): boolean {
  const entry = performance.getEntriesByType?.('navigation')[0] as
    PerformanceNavigationTiming | undefined;
  return entry?.type === 'back_forward';
}

/**
 * Everything the shell does around the pages, started once before the first render. Returns
 * the first page, which the page client must be given: it carries the sign-in stamp.
 */
export function startShell(): PageObject | null {
  const page = readEmbeddedPage();
  setLanguage(page?.props?.locale);

  // Before the page client's own history handling, which it installs when it starts.
  installHistoryGuard(page, {
    // A whole new document: the page client skips replacing an entry whose page equals the one
    // it shows, so a visit could leave the old entry, props and all, behind the sign-in page.
    refetch: () => window.location.reload(),
    onServerPage: (callback) =>
      router.on('beforeUpdate', (event) => callback(event.detail.page as StampedPage)),
    isBackForwardLoad,
    // The first page stays in the document; after a sign-out it must not hold its props there.
    onNewSignIn: () => document.querySelector('script[data-page="app"]')?.remove(),
  });

  // Before the new page renders, so its texts come out in its language at once.
  router.on('beforeUpdate', (event) => setLanguage(event.detail.page.props.locale));
  router.on('flash', (event) => showFlash(event.detail.flash as Record<string, unknown>));
  // A background reload that meets a new client build is ignored by the router; the screen
  // would silently stop updating, so load the new build instead.
  router.on('location', (event) => {
    if (!event.detail.versionChange) return;
    window.location.assign(event.detail.url);
    return false;
  });

  // A failed request keeps the screen and what was typed; the toast says what to do.
  router.on('networkError', () => {
    reportProblem('offline');
    return false;
  });
  router.on('httpException', (event) => {
    const problem = problemOf(event.detail.response);
    if (!problem) return;
    reportProblem(problem);
    return false;
  });

  startHeartbeat();
  if (page) installLive(page);
  return page;
}
