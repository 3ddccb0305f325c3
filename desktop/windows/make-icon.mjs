// Makes bilumo.ico: the site's favicon sizes (16, 32, 48) plus a 256 px picture of favicon.svg,
// drawn by Chromium, for Explorer's large icons. Run again after the logo changes:
//   node desktop/windows/make-icon.mjs
import { readFileSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { chromium } from 'playwright-core';

const root = resolve(import.meta.dirname, '../..');
const svg = readFileSync(resolve(root, 'public/favicon.svg'), 'utf8');
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
});
const page = await browser.newPage({ viewport: { width: 256, height: 256 } });
await page.setContent(
  `<body style="margin:0;background:transparent">${svg.replace('<svg ', '<svg width="256" height="256" ')}</body>`,
);
const png = await page.screenshot({ omitBackground: true });
await browser.close();

// The favicon's own entries are kept as they are; the 256 px one is stored as PNG.
const favicon = readFileSync(resolve(root, 'public/favicon.ico'));
const count = favicon.readUInt16LE(4);
const images = [];
for (let i = 0; i < count; i++) {
  const entry = favicon.subarray(6 + 16 * i, 22 + 16 * i);
  const size = entry.readUInt32LE(8);
  const offset = entry.readUInt32LE(12);
  images.push({ entry: Buffer.from(entry), data: favicon.subarray(offset, offset + size) });
}
const large = Buffer.alloc(16);
large.writeUInt16LE(1, 4); // planes
large.writeUInt16LE(32, 6); // bits per pixel; width and height 0 mean 256
large.writeUInt32LE(png.length, 8);
images.push({ entry: large, data: png });

const header = Buffer.alloc(6);
header.writeUInt16LE(1, 2);
header.writeUInt16LE(images.length, 4);
let offset = 6 + 16 * images.length;
for (const image of images) {
  image.entry.writeUInt32LE(offset, 12);
  offset += image.data.length;
}
writeFileSync(
  resolve(import.meta.dirname, 'bilumo.ico'),
  Buffer.concat([header, ...images.map((i) => i.entry), ...images.map((i) => i.data)]),
);
