import { describe, expect, it } from 'vitest';
import { toPrintableAscii } from '@/lib/printing/ascii';
import { layoutLines, layoutRow, wrapWords } from '@/lib/printing/layout';

describe('printable ASCII', () => {
  it.each([
    ['Kopi Susu “Gula Aren” – 2×', 'Kopi Susu "Gula Aren" - 2x'],
    ['Café crème brûlée', 'Cafe creme brulee'],
    ['it’s ‘hot’ — wait…', "it's 'hot' - wait..."],
    ['• Es\u00a0Teh · Manis', '* Es Teh - Manis'],
    ['Nasi 🍚 Goreng', 'Nasi ? Goreng'],
    ['北京', '??'],
    ['ﬁsh ½', 'fish 1?2'],
  ])('%s', (text, expected) => {
    expect(toPrintableAscii(text)).toBe(expected);
  });
});

describe('line layout', () => {
  it('cuts a word longer than the line into line-sized pieces', () => {
    const word = 'A'.repeat(40);
    expect(wrapWords(word, 32)).toEqual(['A'.repeat(32), 'A'.repeat(8)]);
    expect(wrapWords(`ok ${word} end`, 32)).toEqual(['ok', 'A'.repeat(32), 'A'.repeat(8) + ' end']);
  });

  it('gives one empty line for an empty text', () => {
    expect(wrapWords('', 32)).toEqual(['']);
    expect(layoutLines([{ kind: 'text', text: '' }], 32)).toHaveLength(1);
  });

  it.each([
    {
      name: 'wraps the left text beside the right one and ends the right text at the last column',
      left: '2x Nasi Goreng Spesial Ayam Bakar',
      right: '48.000',
      columns: 32,
      lines: ['2x Nasi Goreng Spesial', 'Ayam Bakar                48.000'],
    },
    {
      name: 'puts the right text on a line of its own when it does not fit',
      left: 'Total pembayaran',
      right: 'Rp 1.234.567.890.123',
      columns: 32,
      lines: ['Total pembayaran', `${' '.repeat(12)}Rp 1.234.567.890.123`],
    },
    {
      name: 'keeps at least half the columns for the left text',
      left: 'Total pembayaran akhir',
      right: 'Rp 1.234.567.890.123',
      columns: 32,
      lines: ['Total pembayaran', `akhir${' '.repeat(7)}Rp 1.234.567.890.123`],
    },
    {
      name: 'lays out on 48 columns',
      left: 'Subtotal',
      right: '125.000',
      columns: 48,
      lines: ['Subtotal' + ' '.repeat(33) + '125.000'],
    },
  ])('$name', ({ left, right, columns, lines }) => {
    const laid = layoutRow(left, right, columns);
    expect(laid).toEqual(lines);
    for (const line of laid) expect(line.length).toBeLessThanOrEqual(columns);
  });

  it('gives indented and wide text fewer columns', () => {
    const laid = layoutLines(
      [
        { kind: 'text', text: 'x'.repeat(20), wide: true },
        { kind: 'text', text: 'y'.repeat(31), indent: true },
        { kind: 'rule' },
      ],
      32,
    );
    expect(laid.map((line) => (line.kind === 'text' ? line.text : ''))).toEqual([
      'x'.repeat(16),
      'x'.repeat(4),
      `  ${'y'.repeat(30)}`,
      '  y',
      '-'.repeat(32),
    ]);
  });
});
