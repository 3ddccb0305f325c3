import { toPrintableAscii } from '@/lib/printing/ascii';

// Print lines are the device-independent form of a ticket: the ESC/POS encoder and the preview
// both consume the same laid-out lines, so the preview shows what the printer prints.

export type PrintLine =
  | { kind: 'logo'; url: string }
  | {
      kind: 'text';
      text: string;
      center?: boolean;
      bold?: boolean;
      /** Double height. */
      large?: boolean;
      /** Double width and height. */
      wide?: boolean;
      /** Two leading spaces. */
      indent?: boolean;
    }
  | { kind: 'row'; left: string; right: string; bold?: boolean; large?: boolean }
  | { kind: 'rule' }
  | { kind: 'gap' };

export type Paper = 58 | 80;

export const PAPERS: readonly Paper[] = [58, 80];

export const paperDots: Record<Paper, number> = { 58: 384, 80: 576 };
export const paperColumns: Record<Paper, number> = { 58: 32, 80: 48 };

/** Anything but 80 counts as the narrow (default) paper. */
export function toPaper(value: unknown): Paper {
  return value === 80 || value === '80' ? 80 : 58;
}

export type TextSize = 'normal' | 'large' | 'wide';

/** One printed line after wrapping: printable ASCII that fits its columns. */
export type LaidLine =
  | { kind: 'logo'; url: string }
  | { kind: 'text'; text: string; center: boolean; bold: boolean; size: TextSize };

/** Greedy word wrap; a word longer than the width is cut into width-sized pieces. */
export function wrapWords(text: string, width: number): string[] {
  const size = Math.max(1, width);
  const words = text.split(' ').filter((word) => word !== '');
  if (words.length === 0) return [''];
  const lines: string[] = [];
  let current = '';
  for (const word of words) {
    if (current !== '' && current.length + 1 + word.length <= size) {
      current += ` ${word}`;
      continue;
    }
    if (current !== '') lines.push(current);
    current = word;
    while (current.length > size) {
      lines.push(current.slice(0, size));
      current = current.slice(size);
    }
  }
  lines.push(current);
  return lines;
}

/** Left text wrapped beside a right text that ends at the last column. */
export function layoutRow(left: string, right: string, columns: number): string[] {
  const leftWidth = Math.max(columns - right.length - 1, Math.ceil(columns / 2));
  const lines = wrapWords(left, leftWidth);
  if (right === '') return lines;
  const last = lines[lines.length - 1] ?? '';
  if (last.length + 1 + right.length <= columns) {
    lines[lines.length - 1] = last + ' '.repeat(columns - last.length - right.length) + right;
  } else {
    lines.push(right.padStart(columns));
  }
  return lines;
}

export function layoutLines(lines: PrintLine[], columns: number): LaidLine[] {
  const out: LaidLine[] = [];
  const plain = (text: string): LaidLine => ({
    kind: 'text',
    text,
    center: false,
    bold: false,
    size: 'normal',
  });
  for (const line of lines) {
    switch (line.kind) {
      case 'logo':
        out.push(line);
        break;
      case 'rule':
        out.push(plain('-'.repeat(columns)));
        break;
      case 'gap':
        out.push(plain(''));
        break;
      case 'text': {
        const size: TextSize = line.wide ? 'wide' : line.large ? 'large' : 'normal';
        const available = (line.wide ? Math.floor(columns / 2) : columns) - (line.indent ? 2 : 0);
        for (const piece of wrapWords(toPrintableAscii(line.text), available)) {
          out.push({
            kind: 'text',
            text: line.indent ? `  ${piece}` : piece,
            center: line.center ?? false,
            bold: line.bold ?? false,
            size,
          });
        }
        break;
      }
      case 'row': {
        const size: TextSize = line.large ? 'large' : 'normal';
        const left = toPrintableAscii(line.left);
        const right = toPrintableAscii(line.right);
        for (const text of layoutRow(left, right, columns)) {
          out.push({ kind: 'text', text, center: false, bold: line.bold ?? false, size });
        }
        break;
      }
    }
  }
  return out;
}
