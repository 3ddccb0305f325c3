import '@/css/app.css';

import { createInertiaApp, type ResolvedComponent } from '@inertiajs/react';
import type { ComponentType, ReactNode } from 'react';
import { I18nextProvider } from 'react-i18next';
import { ReceiptPrintHost } from '@/components/receipt/print-host';
import { ToastStack } from '@/components/ui/toast-stack';
import { documentTitle } from '@/lib/document-title';
import { i18n, loadLanguage, toLanguage } from '@/lib/i18n';
import { startShell } from '@/lib/shell';

type PageModule = { default: ResolvedComponent };
type Frame = ComponentType<{ children?: ReactNode }>;

// One lazy loader per page, so each page is its own chunk fetched on first use and the first
// paint carries only the shell. Tests beside the pages are not pages.
const pages = import.meta.glob<PageModule>(['./pages/**/*.tsx', '!./pages/**/*.test.tsx']);

// The frames are chunks of their own too (sign-in pages need none); a page is resolved together
// with its frame, so frameFor() has it by the time the page renders.
const frames = {
  app: () => import('@/components/frame/app-frame'),
  marketing: () => import('@/components/frame/marketing-frame'),
};
type FrameName = keyof typeof frames;
const loadedFrames: Partial<Record<FrameName, Frame>> = {};

function frameNameFor(name: string): FrameName | null {
  if (name.startsWith('Auth/') || name === 'Error' || name === 'Receipt') return null;
  if (name.startsWith('Marketing/')) return 'marketing';
  return 'app';
}

/** Fetches the frame of the named page, once. */
export async function loadFrame(name: string): Promise<void> {
  const frame = frameNameFor(name);
  if (frame && !loadedFrames[frame]) loadedFrames[frame] = (await frames[frame]()).default;
}

/**
 * Loads the page component named by the server; the name is its path under pages/. A chunk that
 * fails to arrive during a visit (the Wi-Fi dropped or changed) stays failed for the rest of the
 * document, and the visit would be lost without a word (a cashier signed in but still looking at
 * the sign-in page): the page being visited is then loaded afresh as a whole document.
 */
export async function resolvePage(
  name: string,
  page?: { url: string },
  reload = (url: string) => window.location.assign(url),
): Promise<ResolvedComponent> {
  const load = pages[`./pages/${name}.tsx`];
  if (!load) throw new Error(`Page not found: ${name}`);
  try {
    const [module] = await Promise.all([load(), loadFrame(name)]);
    return module.default;
  } catch (error) {
    if (page) reload(page.url);
    throw error;
  }
}

/**
 * The frame around a page. Inertia keeps it mounted while visits stay within the same frame,
 * so the navigation does not flicker between screens.
 */
export function frameFor(name: string): Frame | null {
  const frame = frameNameFor(name);
  return frame ? (loadedFrames[frame] ?? null) : null;
}

function showStartFailure(element: HTMLElement, error: unknown) {
  console.error(error);
  element.textContent = error instanceof Error ? error.message : String(error);
}

const mountPoint = typeof document === 'undefined' ? null : document.getElementById('app');

// Tests import this module for the functions above; only a real page has the mount point.
if (mountPoint) {
  const page = startShell();
  // The page's language is fetched beside its page chunk, before the first render.
  Promise.all([loadLanguage(toLanguage(i18n.language)), page ? resolvePage(page.component) : null])
    .then(() =>
      createInertiaApp({
        // The embedded page as the shell read and stamped it; the client would read it again.
        ...(page ? { page: page as never } : {}),
        resolve: (name, visited) => resolvePage(name, visited),
        layout: frameFor,
        title: documentTitle,
        progress: { delay: 150, color: '#1f55eb' },
        withApp: (app) => (
          <I18nextProvider i18n={i18n}>
            {app}
            <ToastStack />
            {/* Receipts printed through the browser's dialog are rendered here. */}
            <ReceiptPrintHost />
          </I18nextProvider>
        ),
      }),
    )
    .then(() => {
      // The other language is fetched once the page is up, so switching shows no stale texts.
      const other = toLanguage(i18n.language) === 'en' ? 'id' : 'en';
      window.setTimeout(() => void loadLanguage(other).catch(() => undefined), 2000);
    })
    .catch((error: unknown) => showStartFailure(mountPoint, error));
}
