// Item photos are prepared in the browser: a phone photo of several megabytes becomes a small
// JPEG that loads quickly on every tablet of the shop and stays far below the upload limit.

export const PHOTO_MAX_SIDE = 640;
export const PHOTO_QUALITY = 0.82;
export const PHOTO_FILE_NAME = 'photo.jpg';

export class UnsupportedPhotoError extends Error {
  constructor() {
    super('UNSUPPORTED_PHOTO');
    this.name = 'UnsupportedPhotoError';
  }
}

/** The size that fits within the longest side; small pictures are never enlarged. */
export function fitWithin(
  width: number,
  height: number,
  maxSide: number = PHOTO_MAX_SIDE,
): { width: number; height: number } {
  const longest = Math.max(width, height);
  if (longest <= maxSide) return { width, height };
  const scale = maxSide / longest;
  return {
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
  };
}

async function decode(file: Blob): Promise<CanvasImageSource & { width: number; height: number }> {
  if (typeof createImageBitmap === 'function') return createImageBitmap(file);
  const url = URL.createObjectURL(file);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return image;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/**
 * The chosen file as a JPEG of at most 640 px on its longer side, drawn on white so that
 * transparent PNGs do not turn black. Rejects with UnsupportedPhotoError for anything that is not
 * a readable image.
 */
export async function preparePhoto(file: File): Promise<File> {
  if (!file.type.startsWith('image/')) throw new UnsupportedPhotoError();
  let source: Awaited<ReturnType<typeof decode>>;
  try {
    source = await decode(file);
  } catch {
    throw new UnsupportedPhotoError();
  }
  if (!source.width || !source.height) throw new UnsupportedPhotoError();
  const { width, height } = fitWithin(source.width, source.height);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) throw new UnsupportedPhotoError();
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, width, height);
  context.drawImage(source, 0, 0, width, height);
  if ('close' in source && typeof source.close === 'function') source.close();
  const blob = await new Promise<Blob | null>((resolve) =>
    canvas.toBlob(resolve, 'image/jpeg', PHOTO_QUALITY),
  );
  if (!blob) throw new UnsupportedPhotoError();
  return new File([blob], PHOTO_FILE_NAME, { type: 'image/jpeg' });
}
