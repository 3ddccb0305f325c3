import type { Resources } from '@/lib/i18n';
import en from '@/lib/translations/en';
import id from '@/lib/translations/id';
import { receipts } from '@/lib/translations/receipts';

/** Every language's translations at once, for tests that compare them. */
export function loadResources(): Resources {
  return { id: { ...id, ...receipts.id }, en: { ...en, ...receipts.en } };
}
