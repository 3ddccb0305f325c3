import { describe, expect, it } from 'vitest';
import { createI18n } from '@/lib/i18n';
import { loadResources } from '@/lib/translations/all';

// Receipts reach customers and kitchens in the business's language: a raw key or a changed
// wording there is a visible fault, so every text the receipt code looks up must exist, and the
// fixed wordings stay as the shop expects them.
const sources = import.meta.glob<string>(
  [
    './*.tsx',
    './*.ts',
    '../../lib/printing/*.ts',
    '../../pages/Receipt.tsx',
    '!./*.test.*',
    '!../../lib/printing/*.test.ts',
  ],
  { eager: true, query: '?raw', import: 'default' },
);

const resources = loadResources();

function lookup(tree: unknown, path: string[]): unknown {
  return path.reduce<unknown>(
    (node, part) =>
      node && typeof node === 'object' ? (node as Record<string, unknown>)[part] : undefined,
    tree,
  );
}

describe('receipt texts', () => {
  it.each(['id', 'en'] as const)('has every key the receipt code uses in %s', (language) => {
    const files = Object.entries(sources);
    expect(files.length).toBeGreaterThan(10);
    const missing: string[] = [];
    for (const [file, source] of files) {
      for (const match of source.matchAll(/['`](receipt|common):([a-zA-Z.]+)(\$\{)?/g)) {
        const [, namespace, path, dynamic] = match;
        const node = lookup(resources[language][namespace!], path!.replace(/\.$/, '').split('.'));
        if (dynamic ? typeof node !== 'object' : typeof node !== 'string')
          missing.push(`${file}: ${namespace}:${path}`);
      }
    }
    expect(missing).toEqual([]);
  });

  const en = createI18n('en').getFixedT('en');
  const id = createI18n('id').getFixedT('id');
  it.each([
    ['receipt:savePrint', {}, 'Save / print', null],
    ['receipt:documentTitle', { business: 'Kopi', number: 3 }, 'Kopi receipt #3', null],
    ['receipt:cancelled', {}, 'This order was cancelled.', null],
    ['receipt:serviceCharge', { rate: '5%' }, 'Service charge (5%)', null],
    ['receipt:actions.sendWhatsapp', {}, 'Send receipt via WhatsApp', null],
    ['receipt:actions.whatsappNumber', {}, 'WhatsApp no.', null],
    ['receipt:actions.send', {}, 'Send receipt', null],
    ['receipt:actions.view', {}, 'View receipt', null],
    ['receipt:actions.copyLink', {}, 'Copy receipt link', null],
    ['receipt:actions.linkCopied', {}, 'Receipt link copied', null],
    ['receipt:actions.print', {}, 'Print receipt', null],
    [
      'receipt:message.greetingName',
      { name: 'Budi', business: 'Kopi' },
      'Hi Budi, thank you for ordering at Kopi!',
      'Halo Budi, terima kasih sudah memesan di Kopi!',
    ],
    [
      'receipt:message.greeting',
      { business: 'Kopi' },
      'Hi, thank you for ordering at Kopi!',
      'Halo, terima kasih sudah memesan di Kopi!',
    ],
    ['receipt:message.order', { number: 3, date: 'd' }, 'Order #3 · d', 'Pesanan #3 · d'],
    ['receipt:message.discount', { amount: 'Rp 1' }, 'Discount: -Rp 1', 'Diskon: -Rp 1'],
    ['receipt:message.total', { total: 'Rp 2' }, 'Total: Rp 2', 'Total: Rp 2'],
    ['receipt:message.paidWith', { method: 'QRIS' }, 'Status: Paid (QRIS)', 'Status: Lunas (QRIS)'],
    ['receipt:message.paid', {}, 'Status: Paid', 'Status: Lunas'],
    ['receipt:message.unpaid', {}, 'Status: Unpaid', 'Status: Belum dibayar'],
    ['receipt:message.fullReceipt', {}, 'Full receipt:', 'Struk lengkap:'],
    ['receipt:printer.preparing', {}, 'Preparing the preview…', null],
    ['receipt:printer.none', {}, 'No Bluetooth printer yet', null],
    [
      'receipt:printer.noneHint',
      {},
      'Turn the printer on, then connect it once on this device.',
      null,
    ],
    ['receipt:printer.notListed', {}, 'Printer not in the list when connecting?', null],
    ['receipt:printer.usePrintScreen', {}, 'Use the regular print screen', null],
    ['receipt:printer.sending', { percent: 40 }, 'Sending… 40%', null],
    ['receipt:printer.printed', {}, 'Receipt printed', null],
    [
      'receipt:printer.notPrinter',
      {},
      "That device isn't a receipt printer Bilumo can use. Pick your receipt printer, or use the regular print screen.",
      null,
    ],
    [
      'receipt:printer.failed',
      {},
      "Couldn't send to the printer. Make sure it's on, nearby, and not in use by another device, then try again.",
      null,
    ],
    ['receipt:checker.title', {}, 'Kitchen checker', null],
    [
      'receipt:checker.description',
      {},
      'Every order and addition from this device prints straight away for the kitchen.',
      null,
    ],
    ['receipt:checker.none', {}, 'No kitchen checker yet', null],
    ['receipt:checker.disconnect', {}, 'Disconnect the kitchen checker', null],
    ['receipt:checker.printTest', {}, 'Print a test', null],
    [
      'receipt:checker.unsupported',
      {},
      "This device can't print to Bluetooth printers. Use Chrome on Android, Windows or Mac to print checkers.",
      null,
    ],
    [
      'receipt:checker.unsupportedTicket',
      { number: 4 },
      "Checker #4 didn't print: this device can't print to Bluetooth printers.",
      null,
    ],
    [
      'receipt:checker.noPrinter',
      { number: 4 },
      "Checker #4 isn't printed yet: choose a kitchen checker first.",
      null,
    ],
    ['receipt:checker.choosePrinter', {}, 'Choose printer', null],
    [
      'receipt:checker.failed',
      { number: 4 },
      "Checker #4 didn't print. Make sure the kitchen printer is on and nearby.",
      null,
    ],
    ['receipt:checker.printAgain', {}, 'Print again', null],
    ['receipt:checker.reprinted', { number: 4 }, 'Checker #4 reprinted', null],
    ['receipt:checker.testPrinted', {}, 'Test checker printed', null],
    ['receipt:checker.cancelled', {}, '*** CANCELLED ***', null],
    ['receipt:checker.reprint', {}, '*** REPRINT ***', null],
    ['receipt:checker.reason', { reason: 'x' }, 'Reason: x', null],
    ['receipt:checker.note', { note: 'x' }, 'Note: x', null],
    ['receipt:checker.test.title', {}, 'TEST', 'TES'],
    ['receipt:checker.test.item', {}, '1x Fried Rice', '1x Nasi Goreng'],
    ['receipt:checker.test.option', {}, '- Spicy', '- Pedas'],
    [
      'receipt:checker.test.ready',
      {},
      'The kitchen checker is ready.',
      'Printer checker siap dipakai.',
    ],
  ] as const)('%s', (key, params, english, indonesian) => {
    expect(en(key, params)).toBe(english);
    if (indonesian) expect(id(key, params)).toBe(indonesian);
    else expect(id(key, params)).not.toBe(key.split(':')[1]);
  });
});
