import '@/css/app.css';

import { createInertiaApp, type ResolvedComponent } from '@inertiajs/react';
import type { ComponentType, ReactNode } from 'react';
import { I18nextProvider } from 'react-i18next';
import AppFrame from '@/components/frame/app-frame';
import MarketingFrame from '@/components/frame/marketing-frame';
import { ReceiptPrintHost } from '@/components/receipt/print-host';
import { ToastStack } from '@/components/ui/toast-stack';
import { documentTitle } from '@/lib/document-title';
import { i18n } from '@/lib/i18n';
import { startShell } from '@/lib/shell';

type PageModule = { default: ResolvedComponent };
type Frame = ComponentType<{ children?: ReactNode }>;

// One lazy loader per page, so each page is its own chunk fetched on first use and the first
// paint carries only the shell. Tests beside the pages are not pages.
const pages = import.meta.glob<PageModule>(['./pages/**/*.tsx', '!./pages/**/*.test.tsx']);

/** Loads the page component named by the server; the name is its path under pages/. */
export async function resolvePage(name: string): Promise<ResolvedComponent> {
  const load = pages[`./pages/${name}.tsx`];
  if (!load) throw new Error(`Page not found: ${name}`);
  return (await load()).default;
}

/**
 * The frame around a page. Inertia keeps it mounted while visits stay within the same frame,
 * so the navigation does not flicker between screens.
 */
export function frameFor(name: string): Frame | null {
  if (name.startsWith('Auth/') || name === 'Error' || name === 'Receipt') return null;
  if (name.startsWith('Marketing/')) return MarketingFrame;
  return AppFrame;
}

function showStartFailure(element: HTMLElement, error: unknown) {
  console.error(error);
  element.textContent = error instanceof Error ? error.message : String(error);
}

const mountPoint = typeof document === 'undefined' ? null : document.getElementById('app');

// Tests import this module for the functions above; only a real page has the mount point.
if (mountPoint) {
  const page = startShell();
  createInertiaApp({
    // The embedded page as the shell read and stamped it; the client would read it again.
    ...(page ? { page: page as never } : {}),
    resolve: resolvePage,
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
  }).catch((error: unknown) => showStartFailure(mountPoint, error));
}
