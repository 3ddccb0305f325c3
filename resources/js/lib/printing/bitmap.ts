// 1-bit images for the printer's raster command, and the ink box used to trim logos.

/** A 1-bit image: rows of ceil(width / 8) bytes, most significant bit leftmost, 1 = black. */
export type Bitmap = { width: number; height: number; bits: Uint8Array };

/** Black when the pixel, laid over white paper, is darker than the threshold. */
export function isInk(red: number, green: number, blue: number, alpha: number): boolean {
  const opacity = alpha / 255;
  const luminance = 0.299 * red + 0.587 * green + 0.114 * blue;
  return luminance * opacity + 255 * (1 - opacity) < 160;
}

/** Packs RGBA pixels (as canvas image data holds them) into a printer bitmap. */
export function toBitmap(rgba: ArrayLike<number>, width: number, height: number): Bitmap {
  const rowBytes = Math.ceil(width / 8);
  const bits = new Uint8Array(rowBytes * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = (y * width + x) * 4;
      if (isInk(rgba[at]!, rgba[at + 1]!, rgba[at + 2]!, rgba[at + 3]!)) {
        bits[y * rowBytes + (x >> 3)]! |= 0x80 >> (x & 7);
      }
    }
  }
  return { width, height, bits };
}

export type Box = { x: number; y: number; width: number; height: number };

/**
 * The smallest box holding every inked pixel; near-transparent and near-white pixels are
 * background. Null when the image is blank.
 */
export function inkBox(rgba: ArrayLike<number>, width: number, height: number): Box | null {
  let left = width;
  let top = height;
  let right = -1;
  let bottom = -1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = (y * width + x) * 4;
      const background =
        rgba[at + 3]! < 32 || (rgba[at]! > 235 && rgba[at + 1]! > 235 && rgba[at + 2]! > 235);
      if (background) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  if (right < 0) return null;
  return { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}

/** The longer side at most `limit`, never enlarged. */
export function fitWithin(width: number, height: number, limit: number) {
  const scale = Math.min(1, limit / Math.max(width, height, 1));
  return {
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
  };
}
