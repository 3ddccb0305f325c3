import type { ResourceKey } from 'i18next';

/** A language's files as { namespace: tree }, from their paths `…/<namespace>.json`. */
export function byNamespace(files: Record<string, ResourceKey>): Record<string, ResourceKey> {
  const trees: Record<string, ResourceKey> = {};
  for (const [path, tree] of Object.entries(files)) {
    const match = /\/([a-z]+)\.json$/.exec(path);
    if (match) trees[match[1] as string] = tree;
  }
  return trees;
}
