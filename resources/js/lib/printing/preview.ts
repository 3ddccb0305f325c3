import { type Bitmap, fitWithin, isInk, toBitmap } from '@/lib/printing/bitmap';
import { encodeEscPos } from '@/lib/printing/escpos';
import {
  type LaidLine,
  layoutLines,
  type Paper,
  paperColumns,
  paperDots,
  type PrintLine,
} from '@/lib/printing/layout';
import { loadImage, prepareLogo } from '@/lib/printing/logo';

// The preview is drawn with the printer's own metrics and its logo is the exact 1-bit image
// the printer receives, so what the cashier sees is what comes out of the printer.

const LINE_HEIGHT = 30;
const CHAR_ADVANCE = 12;
const CHAR_MAX_WIDTH = 10;
const FONT_SIZE = 23;
const LOGO_GAP = 8;
const LOGO_MAX_HEIGHT = 128;
const LOGO_MAX_WIDTH_SHARE = 0.6;

export type RenderedTicket = { preview: string; bytes: Uint8Array };

type Logo = { bitmap: Bitmap; pixels: ImageData };

async function logoBitmap(url: string, dots: number): Promise<Logo | null> {
  let image: HTMLImageElement;
  try {
    image = await loadImage(await prepareLogo(url));
  } catch {
    return null;
  }
  const widthLimit = Math.floor(dots * LOGO_MAX_WIDTH_SHARE);
  const scale = Math.min(
    1,
    widthLimit / Math.max(1, image.naturalWidth),
    LOGO_MAX_HEIGHT / Math.max(1, image.naturalHeight),
  );
  const size = fitWithin(image.naturalWidth * scale, image.naturalHeight * scale, Infinity);
  const canvas = document.createElement('canvas');
  canvas.width = dots;
  canvas.height = size.height;
  const context = canvas.getContext('2d');
  if (!context) return null;
  context.fillStyle = '#fff';
  context.fillRect(0, 0, dots, size.height);
  context.filter = 'grayscale(1) contrast(3)';
  context.drawImage(image, Math.floor((dots - size.width) / 2), 0, size.width, size.height);
  context.filter = 'none';
  const pixels = context.getImageData(0, 0, dots, size.height);
  const bitmap = toBitmap(pixels.data, dots, size.height);
  // Show exactly the dots the printer will burn.
  for (let at = 0; at < pixels.data.length; at += 4) {
    const ink = isInk(
      pixels.data[at]!,
      pixels.data[at + 1]!,
      pixels.data[at + 2]!,
      pixels.data[at + 3]!,
    );
    const value = ink ? 0 : 255;
    pixels.data[at] = value;
    pixels.data[at + 1] = value;
    pixels.data[at + 2] = value;
    pixels.data[at + 3] = 255;
  }
  return { bitmap, pixels };
}

function lineHeight(line: LaidLine, logos: Map<string, Logo>): number {
  if (line.kind === 'logo') {
    const logo = logos.get(line.url);
    return logo ? logo.bitmap.height + LOGO_GAP : 0;
  }
  return line.size === 'normal' ? LINE_HEIGHT : LINE_HEIGHT * 2;
}

function drawText(
  context: CanvasRenderingContext2D,
  line: LaidLine & { kind: 'text' },
  top: number,
  dots: number,
) {
  const xScale = line.size === 'wide' ? 2 : 1;
  const yScale = line.size === 'normal' ? 1 : 2;
  const advance = CHAR_ADVANCE * xScale;
  const start = line.center ? (dots - line.text.length * advance) / 2 : 0;
  context.font = `${line.bold ? 700 : 500} ${FONT_SIZE}px monospace`;
  context.textBaseline = 'middle';
  context.fillStyle = '#000';
  for (let i = 0; i < line.text.length; i++) {
    const character = line.text[i]!;
    if (character === ' ') continue;
    const x = start + i * advance;
    context.save();
    context.translate(x, top + (LINE_HEIGHT * yScale) / 2);
    context.scale(xScale, yScale);
    context.fillText(character, 0, 0, CHAR_MAX_WIDTH);
    if (line.bold) context.fillText(character, 1, 0, CHAR_MAX_WIDTH);
    context.restore();
  }
}

/** The preview image (a PNG address) and the printer's bytes of a ticket. */
export async function renderTicket(lines: PrintLine[], paper: Paper): Promise<RenderedTicket> {
  const dots = paperDots[paper];
  const laid = layoutLines(lines, paperColumns[paper]);
  const logos = new Map<string, Logo>();
  for (const line of laid) {
    if (line.kind !== 'logo' || logos.has(line.url)) continue;
    const logo = await logoBitmap(line.url, dots);
    if (logo) logos.set(line.url, logo);
  }
  const bitmaps = new Map([...logos].map(([url, logo]) => [url, logo.bitmap] as const));
  const bytes = encodeEscPos(laid, bitmaps);

  const canvas = document.createElement('canvas');
  canvas.width = dots;
  canvas.height = Math.max(
    1,
    laid.reduce((sum, line) => sum + lineHeight(line, logos), 0),
  );
  const context = canvas.getContext('2d');
  if (!context) return { preview: '', bytes };
  context.fillStyle = '#fff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  let top = 0;
  for (const line of laid) {
    if (line.kind === 'logo') {
      const logo = logos.get(line.url);
      if (logo) context.putImageData(logo.pixels, 0, top);
    } else {
      drawText(context, line, top, dots);
    }
    top += lineHeight(line, logos);
  }
  return { preview: canvas.toDataURL('image/png'), bytes };
}
