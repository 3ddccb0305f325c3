// Per-device memory in the browser's storage. Storage may be blocked (private modes, policies);
// then reads give null and writes are dropped, and the app keeps working with its defaults.

export const storageKeys = {
  theme: 'bilumo.theme',
  sidebar: 'bilumo.sidebar',
  cart: 'bilumo.cart',
  kitchenSound: 'bilumo.kitchen.sound',
  printer: 'bilumo.printer',
  checkerPrinter: 'bilumo.printer.checker',
  printerPaper: 'bilumo.printer.paper',
  checkerPrinterPaper: 'bilumo.printer.checker.paper',
} as const;

type Area = 'local' | 'session';

function area(which: Area): Storage | null {
  try {
    return which === 'local' ? window.localStorage : window.sessionStorage;
  } catch {
    return null;
  }
}

export function readStorage(key: string, which: Area = 'local'): string | null {
  try {
    return area(which)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStorage(key: string, value: string, which: Area = 'local'): void {
  try {
    area(which)?.setItem(key, value);
  } catch {
    // Full or blocked storage: the choice lasts for this page only.
  }
}
