// Writes a gzip sibling ("app.js.gz") beside every built asset that shrinks, so the server can
// send the compressed bytes without compressing them on each request.
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { constants, gzipSync } from 'node:zlib';

const folder = process.argv[2] ?? 'public/build/assets';
const compressible = /\.(js|mjs|css|svg|json|html|txt|map)$/;
let files = 0;
let before = 0;
let after = 0;
for (const name of readdirSync(folder)) {
  const path = join(folder, name);
  if (!compressible.test(name) || !statSync(path).isFile()) continue;
  const plain = readFileSync(path);
  if (plain.length <= 1024) continue;
  const packed = gzipSync(plain, { level: constants.Z_BEST_COMPRESSION });
  if (packed.length >= plain.length) continue;
  writeFileSync(`${path}.gz`, packed);
  files += 1;
  before += plain.length;
  after += packed.length;
}
console.log(
  `precompress: ${files} assets, ${Math.round(before / 1024)} KB → ${Math.round(after / 1024)} KB gzip`,
);
