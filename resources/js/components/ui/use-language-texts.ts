import type { TFunction } from 'i18next';
import { useEffect, useSyncExternalStore } from 'react';
import { useTranslation } from 'react-i18next';
import type { Language } from '@/lib/format';
import { loadLanguage, type Namespace } from '@/lib/i18n';

/**
 * Texts in a language other than the screen's (a preview of the outlet's receipt, a message in
 * a member's language). That language's chunk is fetched when missing, and the caller alone
 * renders again once it has arrived.
 */
export function useLanguageTexts(language: Language, namespace: Namespace): TFunction {
  const { i18n } = useTranslation(namespace);
  const ready = useSyncExternalStore(
    (notify) => {
      i18n.store.on('added', notify);
      return () => i18n.store.off('added', notify);
    },
    () => i18n.hasResourceBundle(language, namespace),
  );
  useEffect(() => {
    if (!ready) loadLanguage(language).catch((error: unknown) => console.error(error));
  }, [language, ready]);
  return i18n.getFixedT(language, namespace);
}
