import { describe, expect, it } from 'vitest';
import { createI18n } from '@/lib/i18n';
import { loadResources } from '@/lib/translations/all';

// The menu screens' sources, read as text: every key they look up must exist in both languages.
const sources = import.meta.glob<string>(
  ['./*.{ts,tsx}', '../../pages/Menu/*.tsx', '!./*.test.*'],
  {
    eager: true,
    query: '?raw',
    import: 'default',
  },
);

function lookup(tree: unknown, path: string): unknown {
  return path
    .split('.')
    .reduce<unknown>(
      (node, part) =>
        node && typeof node === 'object' ? (node as Record<string, unknown>)[part] : undefined,
      tree,
    );
}

/** Keys named in t('…') calls, and the menu keys that form rules hand to the pages. */
function usedKeys(): string[] {
  const keys = new Set<string>();
  for (const text of Object.values(sources)) {
    for (const match of text.matchAll(/\bt\(\s*'([^'$`]+)'/g)) keys.add(match[1]!);
    for (const match of text.matchAll(/'((?:editor|modifiers|categories|items)\.[a-zA-Z.]+)'/g))
      keys.add(match[1]!);
  }
  return [...keys];
}

describe('menu texts', () => {
  const resources = loadResources();

  it('finds the keys the screens use', () => {
    expect(usedKeys()).toEqual(expect.arrayContaining(['items.available', 'common:actions.save']));
  });

  it.each(['id', 'en'] as const)('has every key the screens use in %s', (language) => {
    const missing = usedKeys().filter((key) => {
      const [namespace, path] = key.includes(':') ? key.split(':') : ['menu', key];
      const tree = resources[language][namespace!];
      const found = (suffix: string) => typeof lookup(tree, `${path}${suffix}`) === 'string';
      return !found('') && !(found('_one') && found('_other'));
    });
    expect(missing).toEqual([]);
  });

  // The screens' own wording, which people learn by heart; a reworded text is a change to notice.
  const english = createI18n('en');
  it.each([
    ['frame.description', {}, 'Manage the items, categories and modifiers shown at the register.'],
    ['items.available', { item: 'Es Teh', outlet: 'Senopati' }, 'Es Teh available at Senopati'],
    ['items.soldOutCount', { count: 3 }, '3 sold out'],
    ['items.variants', { count: 1 }, '1 variant'],
    ['items.variants', { count: 2 }, '2 variants'],
    ['items.noMatch.query', { query: 'kopi' }, 'Nothing matches “kopi”.'],
    ['editor.hasVariants', {}, 'Has variants (e.g. sizes)'],
    ['editor.variantsHint', {}, "Enter each variant's full price, not the difference."],
    ['editor.errors.variantRow', {}, 'Fill in the name and price of every variant.'],
    [
      'editor.delete.text',
      {},
      'It disappears from the menu and the register in every outlet. Past orders and reports keep the item name.',
    ],
    ['categories.colors.slate', {}, 'Grey'],
    ['categories.notEmpty.title', { name: 'Kopi' }, 'Kopi still has items'],
    ['modifiers.usedBy', { count: 1 }, 'Used by 1 item'],
    ['modifiers.usedBy', { count: 4 }, 'Used by 4 items'],
    ['modifiers.dialog.maximumHint', { n: 3 }, 'Up to 3, the number of options.'],
    [
      'modifiers.confirmDelete.used',
      { count: 2 },
      'It will be removed from 2 items automatically. Past orders stay as they are.',
    ],
  ])('%s reads as the shop expects', (key, params, text) => {
    expect(english.t(`menu:${key}`, params)).toBe(text);
  });
});
