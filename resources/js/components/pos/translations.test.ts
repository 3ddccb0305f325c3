import { describe, expect, it } from 'vitest';
import { loadResources } from '@/lib/translations/all';

// The register's and the payment dialog's sources; every text they look up must exist in both
// languages, or the cashier would see a raw key at rush hour.
const sources = import.meta.glob<string>(
  ['../../pages/Pos.tsx', './*.tsx', '../payment/*.tsx', '!./*.test.tsx', '!../payment/*.test.tsx'],
  { eager: true, query: '?raw', import: 'default' },
);

const resources = loadResources();

function lookup(tree: unknown, path: string[]): unknown {
  return path.reduce<unknown>(
    (node, part) =>
      node && typeof node === 'object' ? (node as Record<string, unknown>)[part] : undefined,
    tree,
  );
}

/** Every literal key (and the fixed start of every template key) passed to t(...). */
function keysIn(source: string): { key: string; prefixOnly: boolean }[] {
  const found: { key: string; prefixOnly: boolean }[] = [];
  for (const match of source.matchAll(/\bt\(\s*(['`])([^'`]+)\1/g)) {
    const text = match[2]!;
    const dynamic = text.indexOf('${');
    if (dynamic < 0) found.push({ key: text, prefixOnly: false });
    else found.push({ key: text.slice(0, dynamic).replace(/\.$/, ''), prefixOnly: true });
  }
  return found;
}

describe('register texts', () => {
  const files = Object.entries(sources);

  it('reads the screen sources', () => {
    expect(files.length).toBeGreaterThan(5);
  });

  it.each(['id', 'en'] as const)('has every text it uses in %s', (language) => {
    const missing: string[] = [];
    for (const [file, source] of files) {
      for (const { key, prefixOnly } of keysIn(source)) {
        const [namespace, path] = key.includes(':') ? key.split(':') : ['pos', key];
        const tree = resources[language][namespace!];
        const parts = path!.split('.');
        const node = lookup(tree, parts);
        const plural = lookup(tree, [...parts.slice(0, -1), `${parts.at(-1)}_one`]);
        const ok = prefixOnly ? typeof node === 'object' : typeof node === 'string' || plural;
        if (!ok) missing.push(`${file}: ${key}`);
      }
    }
    expect(missing).toEqual([]);
  });
});
