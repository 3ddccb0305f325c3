import type { TFunction } from 'i18next';
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import type { Language } from '@/lib/format';
import { loadLanguage, type Namespace } from '@/lib/i18n';

/**
 * Texts in a language other than the screen's (a preview of the outlet's receipt, a message in
 * a member's language). That language's chunk is fetched when missing; the caller renders again
 * once it has arrived, as every translating component does when texts are added.
 */
export function useLanguageTexts(language: Language, namespace: Namespace): TFunction {
  const { i18n } = useTranslation(namespace);
  useEffect(() => {
    loadLanguage(language).catch((error: unknown) => console.error(error));
  }, [language]);
  return i18n.getFixedT(language, namespace);
}
