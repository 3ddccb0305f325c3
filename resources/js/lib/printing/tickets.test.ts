import { describe, expect, it } from 'vitest';
import { createI18n } from '@/lib/i18n';
import { isInk, toBitmap } from '@/lib/printing/bitmap';
import { type CheckerOrder, checkerLines, checkerTestLines } from '@/lib/printing/checker';
import { encodeEscPos } from '@/lib/printing/escpos';
import { layoutLines, paperColumns, type PrintLine } from '@/lib/printing/layout';
import { type Receipt, receiptLines } from '@/lib/printing/receipt';

// A decoder written apart from the encoder: it knows the commands a printer would act on and
// refuses anything else, so a stray byte in the output fails the test.
type Decoded = {
  lines: { text: string; center: boolean; bold: boolean; size: number }[];
  images: { widthBytes: number; height: number }[];
  feeds: number[];
  initialised: boolean;
  final: { center: boolean; bold: boolean; size: number };
};

function decode(bytes: Uint8Array): Decoded {
  const out: Decoded = {
    lines: [],
    images: [],
    feeds: [],
    initialised: false,
    final: { center: false, bold: false, size: 0 },
  };
  let center = false;
  let bold = false;
  let size = 0;
  let text = '';
  let at = 0;
  const next = () => {
    if (at >= bytes.length) throw new Error('command cut short');
    return bytes[at++]!;
  };
  while (at < bytes.length) {
    const byte = next();
    if (byte === 27) {
      const command = next();
      if (command === 64) out.initialised = true;
      else if (command === 74) out.feeds.push(next());
      else if (command === 97) center = next() === 1;
      else if (command === 69) bold = next() === 1;
      else throw new Error(`unknown ESC ${command}`);
    } else if (byte === 29) {
      const command = next();
      if (command === 33) size = next();
      else if (command === 118) {
        expect([next(), next()]).toEqual([48, 0]);
        const widthBytes = next() + next() * 256;
        const height = next() + next() * 256;
        at += widthBytes * height;
        if (at > bytes.length) throw new Error('raster data cut short');
        out.images.push({ widthBytes, height });
      } else throw new Error(`unknown GS ${command}`);
    } else if (byte === 10) {
      out.lines.push({ text, center, bold, size });
      text = '';
    } else if (byte >= 0x20 && byte <= 0x7e) {
      text += String.fromCharCode(byte);
    } else {
      throw new Error(`unprintable byte ${byte}`);
    }
  }
  expect(text).toBe('');
  out.final = { center, bold, size };
  return out;
}

const english = createI18n('en').getFixedT('en');
const indonesian = createI18n('id').getFixedT('id');

const bytesOf = (lines: PrintLine[], columns = 32) => encodeEscPos(layoutLines(lines, columns));
const textOf = (decoded: Decoded) => decoded.lines.map((line) => line.text);

function receipt(changes: Partial<Receipt['order']> = {}, payment: Receipt['payment'] = null) {
  return {
    business: {
      name: 'Kopi Senja',
      logo_url: null,
      address: 'Jl. Braga 12',
      whatsapp: '081234567890',
    },
    outlet: {
      name: 'Kopi Senja Dago',
      address: 'Jl. Dago 5, Bandung',
      receipt_footer: 'Terima kasih!\nFollow @kopisenja',
      timezone: 'Asia/Jakarta',
    },
    order: {
      number: 12,
      created_at: '2027-01-04T05:30:00Z',
      type: 'dine_in',
      table_number: '5',
      customer_name: 'José',
      customer_whatsapp: null,
      status: 'completed',
      payment_status: 'paid',
      subtotal: 53_000,
      discount_amount: 5_000,
      service_charge_rate_bps: 500,
      service_charge_amount: 2_400,
      tax_name: 'PB1',
      tax_rate_bps: 1_000,
      tax_amount: 5_040,
      total: 55_440,
      items: [
        {
          item_name: 'Crème brûlée “Spesial”',
          variant_name: 'Besar',
          quantity: 2,
          unit_price: 24_000,
          line_total: 48_000,
          note: 'tanpa gula – pisah',
          modifiers: ['Extra shot', 'Oat milk'],
        },
        {
          item_name: 'Es Teh',
          variant_name: null,
          quantity: 1,
          unit_price: 5_000,
          line_total: 5_000,
          note: null,
          modifiers: [],
        },
      ],
      ...changes,
    },
    payment,
  } satisfies Receipt;
}

describe('ESC/POS bytes', () => {
  it('frames a ticket exactly: init, feed, per-line modes, reset and feed', () => {
    const bytes = bytesOf(
      [
        { kind: 'text', text: 'Hé', center: true, bold: true, wide: true },
        { kind: 'row', left: 'A', right: 'B', large: true },
      ],
      4,
    );
    const start = [27, 64, 27, 74, 80];
    const wideBoldCentred = [27, 97, 1, 27, 69, 1, 29, 33, 17, 72, 101, 10];
    const largeRow = [27, 97, 0, 27, 69, 0, 29, 33, 1, 65, 32, 32, 66, 10];
    const end = [27, 69, 0, 29, 33, 0, 27, 97, 0, 27, 74, 80];
    expect([...bytes]).toEqual([...start, ...wideBoldCentred, ...largeRow, ...end]);
  });

  it('prints a receipt with accents, ×, dashes and curly quotes as plain ASCII', () => {
    const decoded = decode(encodeEscPos(layoutLines(receiptLines(receipt(), english, 'en'), 32)));
    expect(decoded.initialised).toBe(true);
    expect(decoded.final).toEqual({ center: false, bold: false, size: 0 });
    expect(textOf(decoded)).toEqual([
      'Kopi Senja',
      'Kopi Senja Dago',
      'Jl. Dago 5, Bandung',
      'WA +62 812-3456-7890',
      '-'.repeat(32),
      'Order #12                   PAID',
      '4 Jan 2027 12:30',
      'Dine-in - Table 5',
      'Customer: Jose',
      '-'.repeat(32),
      '2x Creme brulee "Spesial"',
      '(Besar)                   48.000',
      '  Extra shot, Oat milk',
      '  "tanpa gula - pisah"',
      '  2 x 24.000',
      '1x Es Teh                  5.000',
      '-'.repeat(32),
      'Subtotal                  53.000',
      'Discount                  -5.000',
      'Service charge (5%)        2.400',
      'PB1 (10%)                  5.040',
      'Total                  Rp 55.440',
      '-'.repeat(32),
      'Terima kasih!',
      'Follow @kopisenja',
    ]);
    const [name] = decoded.lines;
    expect(name).toMatchObject({ center: true, bold: true, size: 1 });
    expect(decoded.lines.find((line) => line.text.startsWith('Total'))).toMatchObject({
      bold: true,
      size: 1,
    });
  });

  it('leaves the stamp off a cancelled unpaid receipt and marks it cancelled', () => {
    const decoded = decode(
      encodeEscPos(
        layoutLines(
          receiptLines(
            receipt({ status: 'cancelled', payment_status: 'unpaid' }),
            indonesian,
            'id',
          ),
          paperColumns[80],
        ),
      ),
    );
    const text = textOf(decoded);
    expect(text).toContain('Pesanan #12');
    expect(text.join('\n')).not.toMatch(/LUNAS|BELUM DIBAYAR/);
    expect(decoded.lines.find((line) => line.text === 'PESANAN INI DIBATALKAN.')?.bold).toBe(true);
    expect(text.every((line) => line.length <= 48)).toBe(true);
  });

  it('shows cash received and change under the payment method', () => {
    const text = textOf(
      decode(
        bytesOf(
          receiptLines(
            receipt(
              {},
              {
                method: 'cash',
                method_detail: null,
                amount_received: 100_000,
                change_amount: 44_560,
              },
            ),
            english,
            'en',
          ),
        ),
      ),
    );
    const at = text.indexOf(`Payment method${' '.repeat(14)}Cash`);
    expect(at).toBeGreaterThan(0);
    expect(text.slice(at + 1, at + 3)).toEqual([
      'Cash received            100.000',
      'Change                    44.560',
    ]);
  });

  it('prints a logo as raster bands of at most 128 rows, the full paper wide', () => {
    const width = 384;
    const height = 300;
    const bits = new Uint8Array((width / 8) * height).fill(0xff);
    const bytes = encodeEscPos(
      layoutLines(
        [
          { kind: 'logo', url: '/storage/logo.png' },
          { kind: 'text', text: 'X' },
        ],
        32,
      ),
      new Map([['/storage/logo.png', { width, height, bits }]]),
    );
    const decoded = decode(bytes);
    expect(decoded.images).toEqual([
      { widthBytes: 48, height: 128 },
      { widthBytes: 48, height: 128 },
      { widthBytes: 48, height: 44 },
    ]);
    expect(decoded.feeds).toEqual([80, 8, 80]);
    expect(textOf(decoded)).toEqual(['X']);
  });

  it('skips a logo whose image could not be prepared', () => {
    const decoded = decode(bytesOf([{ kind: 'logo', url: '/storage/gone.png' }]));
    expect(decoded.images).toEqual([]);
  });
});

describe('1-bit conversion', () => {
  it.each([
    { pixel: [0, 0, 0, 255], ink: true },
    { pixel: [255, 255, 255, 255], ink: false },
    // Luminance 159.x is below the threshold, 160.x is not.
    { pixel: [159, 160, 160, 255], ink: true },
    { pixel: [161, 161, 161, 255], ink: false },
    // Black at 40 % opacity over white paper is 153: ink; at 30 % it is 178.5: paper.
    { pixel: [0, 0, 0, 102], ink: true },
    { pixel: [0, 0, 0, 77], ink: false },
    { pixel: [0, 0, 0, 0], ink: false },
  ])('$pixel is ink: $ink', ({ pixel, ink }) => {
    const [r, g, b, a] = pixel as [number, number, number, number];
    expect(isInk(r, g, b, a)).toBe(ink);
  });

  it('packs pixels with the leftmost one in the top bit', () => {
    // 10 pixels wide: black, white, black, then white up to the last one, which is black.
    const pixels: number[] = [];
    for (let x = 0; x < 10; x++) {
      const black = x === 0 || x === 2 || x === 9;
      pixels.push(...(black ? [0, 0, 0, 255] : [255, 255, 255, 255]));
    }
    expect([...toBitmap(pixels, 10, 1).bits]).toEqual([0b1010_0000, 0b0100_0000]);
  });
});

describe('checker tickets', () => {
  const order: CheckerOrder = {
    number: 7,
    type: 'delivery',
    table_number: null,
    source_code: 'gofood',
    source_name: 'GoFood',
    delivery_ref: 'F-123',
    customer_name: 'Budi',
    note: 'Sendok dua',
    created_at: '2027-01-04T05:30:00Z',
    created_by_name: 'Sari',
    rounds: [
      { number: 1, created_at: '2027-01-04T05:30:00Z', created_by_name: 'Sari' },
      { number: 2, created_at: '2027-01-04T06:05:00Z', created_by_name: 'Rizky' },
    ],
    items: [
      {
        round: 1,
        item_name: 'Nasi Goreng',
        variant_name: 'Jumbo',
        quantity: 2,
        note: 'tidak pedas',
        modifiers: [{ option_name: 'Telur' }],
      },
      {
        round: 2,
        item_name: 'Es Jeruk',
        variant_name: null,
        quantity: 1,
        note: null,
        modifiers: [],
      },
    ],
  };
  const ticket = (kind: Parameters<typeof checkerLines>[1], t = english, language = 'en') =>
    decode(bytesOf(checkerLines(order, kind, t, language, 'Asia/Jakarta')));

  it('prints the first round with the order note', () => {
    const decoded = ticket({ kind: 'round', round: 1 });
    expect(textOf(decoded)).toEqual([
      '#7',
      'DELIVERY',
      'GoFood - F-123',
      'Budi',
      '12:30 - Sari',
      '-'.repeat(32),
      '2x Nasi Goreng (Jumbo)',
      '  - Telur',
      '  ! tidak pedas',
      '-'.repeat(32),
      'Note: Sendok dua',
    ]);
    expect(decoded.lines[0]).toMatchObject({ center: true, bold: true, size: 17 });
    expect(decoded.lines[6]).toMatchObject({ bold: true, size: 1 });
  });

  it('heads a later round as an addition, with its own time and items and no order note', () => {
    const text = textOf(ticket({ kind: 'round', round: 2 }));
    expect(text).toEqual([
      '#7',
      'DELIVERY',
      'GoFood - F-123',
      'Budi',
      '13:05 - Rizky',
      '-'.repeat(32),
      '*** ADDITION 1 ***',
      '-'.repeat(32),
      '1x Es Jeruk',
    ]);
    expect(textOf(ticket({ kind: 'round', round: 2 }, indonesian, 'id'))).toContain(
      '*** TAMBAHAN 1 ***',
    );
  });

  it('groups a reprint by round', () => {
    const text = textOf(ticket({ kind: 'reprint' }));
    expect(text.slice(5)).toEqual([
      '-'.repeat(32),
      '*** REPRINT ***',
      '-'.repeat(32),
      'Original order - 12:30',
      '2x Nasi Goreng (Jumbo)',
      '  - Telur',
      '  ! tidak pedas',
      '',
      'Addition 1 - 13:05',
      '1x Es Jeruk',
      '',
      '-'.repeat(32),
      'Note: Sendok dua',
    ]);
  });

  it('prints a cancellation with its reason and every item, in the business language', () => {
    const text = textOf(
      ticket({ kind: 'cancellation', reason: 'Pelanggan batal' }, indonesian, 'id'),
    );
    expect(text.slice(5, 8)).toEqual([
      '-'.repeat(32),
      '*** DIBATALKAN ***',
      'Alasan: Pelanggan batal',
    ]);
    expect(text).toContain('2x Nasi Goreng (Jumbo)');
    expect(text).toContain('1x Es Jeruk');
  });

  it('leaves the source off a walk-in order', () => {
    const walkIn = { ...order, type: 'takeaway', source_code: 'walk_in', source_name: 'Walk-in' };
    const text = textOf(
      decode(bytesOf(checkerLines(walkIn, { kind: 'round', round: 1 }, english, 'en', null))),
    );
    expect(text.slice(0, 4)).toEqual(['#7', 'TAKEAWAY', 'Budi', '12:30 - Sari']);
  });

  it.each([
    { t: english, lines: ['TEST', '1x Fried Rice', '  - Spicy', 'The kitchen checker is ready.'] },
    {
      t: indonesian,
      lines: ['TES', '1x Nasi Goreng', '  - Pedas', 'Printer checker siap dipakai.'],
    },
  ])('prints the test ticket: $lines.0', ({ t, lines }) => {
    const text = textOf(decode(bytesOf(checkerTestLines(t)))).filter(
      (line) => !line.startsWith('--'),
    );
    expect(text).toEqual(lines);
  });
});
