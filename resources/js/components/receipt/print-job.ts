import type { ComponentType } from 'react';
import { create } from 'zustand';
import type { ReceiptView } from '@/components/receipt/receipt-view';
import type { Receipt } from '@/lib/printing/receipt';

// A receipt waiting in the document for the browser's print dialog. It belongs to the page it
// was asked for on and is dropped when the user moves to another address.

export type PrintJob = { receipt: Receipt; language: string; path: string; logo: string | null };

export const usePrintJob = create<{ job: PrintJob | null }>()(() => ({ job: null }));

const PREPARE_LIMIT_MS = 3_000;

// The receipt's view and logo code stay out of the first page load: every page carries the print
// host, but few ever print. Loaded before a job is set, so the host renders it at once.
let view: ComponentType<Parameters<typeof ReceiptView>[0]> | null = null;
let loading: Promise<void> | null = null;

export function loadReceiptView(): Promise<void> {
  loading ??= import('@/components/receipt/receipt-view').then((module) => {
    view = module.ReceiptView;
  });
  return loading;
}

/** The receipt view once loadReceiptView() has finished; null before. */
export const loadedReceiptView = () => view;

function withLimit<T>(work: Promise<T>, fallback: T, limit: number): Promise<T> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(fallback), limit);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      () => {
        clearTimeout(timer);
        resolve(fallback);
      },
    );
  });
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

/** Prints the receipt through the browser's own print dialog. */
export async function printInBrowser(receipt: Receipt, language: string): Promise<void> {
  const original = receipt.business.logo_url;
  const prepare = async (url: string) => (await import('@/lib/printing/logo')).prepareLogo(url);
  const [logo] = await Promise.all([
    original ? withLimit(prepare(original), original, PREPARE_LIMIT_MS) : null,
    loadReceiptView(),
  ]);
  usePrintJob.setState({ job: { receipt, language, path: window.location.pathname, logo } });
  await nextFrame();
  await nextFrame();
  const host = document.getElementById('print-host');
  const images = [...(host?.querySelectorAll('img') ?? [])];
  await withLimit(
    Promise.all(images.map((image) => image.decode().catch(() => undefined))),
    [],
    PREPARE_LIMIT_MS,
  );
  window.print();
}
