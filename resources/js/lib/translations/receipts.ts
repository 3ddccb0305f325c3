import type { ResourceKey } from 'i18next';
import type { Resources } from '@/lib/i18n';
import { byNamespace } from '@/lib/translations/namespaces';

/** The receipt texts of both languages: any screen may print in either. */
export const receipts: Resources = {
  id: byNamespace(
    import.meta.glob<ResourceKey>('../../locales/id/receipt.json', {
      eager: true,
      import: 'default',
    }),
  ),
  en: byNamespace(
    import.meta.glob<ResourceKey>('../../locales/en/receipt.json', {
      eager: true,
      import: 'default',
    }),
  ),
};
