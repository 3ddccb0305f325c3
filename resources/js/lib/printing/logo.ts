import { fitWithin, inkBox } from '@/lib/printing/bitmap';

// Logos are uploaded with generous white or transparent margins; trimmed to their ink, they
// print at a useful size on 58 mm paper.

const LOGO_MAX_SIDE = 800;

const prepared = new Map<string, Promise<string>>();

export function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.decoding = 'async';
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`image failed to load: ${url}`));
    image.src = url;
  });
}

async function trim(url: string): Promise<string> {
  let image: HTMLImageElement;
  try {
    image = await loadImage(url);
  } catch {
    return url;
  }
  const size = fitWithin(image.naturalWidth, image.naturalHeight, LOGO_MAX_SIDE);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext('2d');
  if (!context) return url;
  try {
    context.drawImage(image, 0, 0, size.width, size.height);
    const pixels = context.getImageData(0, 0, size.width, size.height);
    const box = inkBox(pixels.data, size.width, size.height);
    if (!box) return url;
    const cropped = document.createElement('canvas');
    cropped.width = box.width;
    cropped.height = box.height;
    const target = cropped.getContext('2d');
    if (!target) return url;
    target.drawImage(canvas, box.x, box.y, box.width, box.height, 0, 0, box.width, box.height);
    return cropped.toDataURL('image/png');
  } catch {
    // A tainted or failing canvas: print the logo as it came.
    return url;
  }
}

/** The logo trimmed to its ink, as an image address; prepared once per address. */
export function prepareLogo(url: string): Promise<string> {
  let found = prepared.get(url);
  if (!found) {
    found = trim(url);
    prepared.set(url, found);
  }
  return found;
}
