import type { Bitmap } from '@/lib/printing/bitmap';
import type { LaidLine } from '@/lib/printing/layout';

// ESC/POS as the common 58/80 mm Bluetooth printers understand it. Only the commands every
// such printer knows are used: init, feed, alignment, emphasis, character size, raster image.

const ESC = 27;
const GS = 29;
const LF = 10;

/** Dots of paper fed before and after a ticket, so it tears off cleanly. */
const MARGIN_DOTS = 80;
const LOGO_GAP_DOTS = 8;
/** Some printers drop raster commands taller than this. */
export const MAX_BAND_ROWS = 128;

const sizeByte = { normal: 0, large: 1, wide: 17 } as const;

class Bytes {
  private readonly parts: number[] = [];
  push(...values: number[]) {
    for (const value of values) this.parts.push(value);
  }
  append(values: Uint8Array) {
    for (const value of values) this.parts.push(value);
  }
  feed(dots: number) {
    // ESC J takes one byte, so longer feeds go in steps.
    for (let left = dots; left > 0; left -= 255) this.push(ESC, 74, Math.min(left, 255));
  }
  done(): Uint8Array {
    return Uint8Array.from(this.parts);
  }
}

function raster(out: Bytes, bitmap: Bitmap) {
  const rowBytes = Math.ceil(bitmap.width / 8);
  for (let top = 0; top < bitmap.height; top += MAX_BAND_ROWS) {
    const rows = Math.min(MAX_BAND_ROWS, bitmap.height - top);
    out.push(GS, 118, 48, 0, rowBytes & 0xff, rowBytes >> 8, rows & 0xff, rows >> 8);
    out.append(bitmap.bits.subarray(top * rowBytes, (top + rows) * rowBytes));
  }
}

/**
 * The bytes of a ticket. Text must already be printable ASCII (the layout does that); a logo
 * line prints the bitmap given for its address, or nothing when there is none.
 */
export function encodeEscPos(
  lines: LaidLine[],
  logos: ReadonlyMap<string, Bitmap> = new Map(),
): Uint8Array {
  const out = new Bytes();
  out.push(ESC, 64);
  out.feed(MARGIN_DOTS);
  for (const line of lines) {
    if (line.kind === 'logo') {
      const bitmap = logos.get(line.url);
      if (!bitmap || bitmap.height === 0) continue;
      // The bitmap spans the paper with the logo centred in it, so alignment does not matter.
      raster(out, bitmap);
      out.feed(LOGO_GAP_DOTS);
      continue;
    }
    out.push(ESC, 97, line.center ? 1 : 0);
    out.push(ESC, 69, line.bold ? 1 : 0);
    out.push(GS, 33, sizeByte[line.size]);
    for (let i = 0; i < line.text.length; i++) out.push(line.text.charCodeAt(i) & 0x7f);
    out.push(LF);
  }
  out.push(ESC, 69, 0);
  out.push(GS, 33, 0);
  out.push(ESC, 97, 0);
  out.feed(MARGIN_DOTS);
  return out.done();
}
