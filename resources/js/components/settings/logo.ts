export const LOGO_MAX_SIDE = 800;
export const LOGO_QUALITY = 0.9;

/** The drawn size: the longer side at most `max`, never enlarged. */
export function fitWithin(width: number, height: number, max: number) {
  const scale = Math.min(1, max / Math.max(width, height));
  return {
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
  };
}

/**
 * A photo from the phone's camera is several megabytes; receipts need a small picture. Scales
 * it down, draws it on white (a transparent PNG would turn black in JPEG) and encodes it as JPEG.
 * Null when the browser cannot read the file as a picture.
 */
export async function prepareLogo(file: File): Promise<File | null> {
  if (!file.type.startsWith('image/')) return null;
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    return null;
  }
  const size = fitWithin(bitmap.width, bitmap.height, LOGO_MAX_SIDE);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext('2d');
  if (!context) return null;
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, size.width, size.height);
  context.drawImage(bitmap, 0, 0, size.width, size.height);
  bitmap.close();
  const blob = await new Promise<Blob | null>((resolve) =>
    canvas.toBlob(resolve, 'image/jpeg', LOGO_QUALITY),
  );
  return blob ? new File([blob], 'photo.jpg', { type: 'image/jpeg' }) : null;
}
