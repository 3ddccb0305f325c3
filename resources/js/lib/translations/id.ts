import type { ResourceKey } from 'i18next';
import { byNamespace } from '@/lib/translations/namespaces';

// One chunk per language: a page load fetches only the language it shows. Receipts are printed
// in the outlet's language whatever the screen's, so theirs are in the entry (see receipts.ts).
export default byNamespace(
  import.meta.glob<ResourceKey>(['../../locales/id/*.json', '!../../locales/id/receipt.json'], {
    eager: true,
    import: 'default',
  }),
);
