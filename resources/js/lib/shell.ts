import { router } from '@inertiajs/react';
import { startHeartbeat } from '@/lib/desktop';
import { type Message, setLanguage, translateMessage } from '@/lib/i18n';
import { installLive } from '@/lib/live/connection';
import type { LiveProps } from '@/lib/live/controller';
import { toast } from '@/stores/toasts';

type PageObject = {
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

export function readEmbeddedPage(): PageObject | null {
  try {
    const text = document.querySelector('script[data-page="app"]')?.textContent;
    return text ? (JSON.parse(text) as PageObject) : null;
  } catch {
    return null;
  }
}

/** Everything the shell does around the pages, started once before the first render. */
export function startShell(): void {
  const page = readEmbeddedPage();
  setLanguage(page?.props?.locale);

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

  startHeartbeat();
  if (page) installLive(page);
}
