import i18next, { type i18n as I18n, type ResourceKey } from 'i18next';
import { initReactI18next } from 'react-i18next';
import type { Language } from '@/lib/format';
import { receipts } from '@/lib/translations/receipts';

export const namespaces = [
  'auth',
  'common',
  'kitchen',
  'marketing',
  'menu',
  'orders',
  'pos',
  'receipt',
  'reports',
  'settings',
  'staff',
] as const;

export type Namespace = (typeof namespaces)[number];
export type Resources = Record<Language, Record<string, ResourceKey>>;

// Compiled in (the shop's tablets may be offline from the internet), but each language is a chunk
// of its own, fetched from this server when first needed.
const bundles: Record<Language, () => Promise<{ default: Record<string, ResourceKey> }>> = {
  id: () => import('@/lib/translations/id'),
  en: () => import('@/lib/translations/en'),
};

const loaded: Partial<Resources> = {};

const withReceipts = (resources: Partial<Resources>): Resources => ({
  id: { ...receipts.id, ...resources.id },
  en: { ...receipts.en, ...resources.en },
});

/** Any value other than "en" counts as Indonesian. */
export function toLanguage(value: unknown): Language {
  return value === 'en' ? 'en' : 'id';
}

/** The language of the page embedded in the document, before the client renders. */
export function initialLanguage(doc: Document | undefined = globalThis.document): Language {
  if (!doc) return 'id';
  try {
    const text = doc.querySelector('script[data-page="app"]')?.textContent;
    const page = text ? (JSON.parse(text) as { props?: { locale?: unknown } }) : null;
    return toLanguage(page?.props?.locale);
  } catch {
    return 'id';
  }
}

/** An instance over the languages loaded so far (or the given ones). */
export function createI18n(language: Language, resources: Partial<Resources> = loaded): I18n {
  const instance = i18next.createInstance();
  void instance.use(initReactI18next).init({
    resources: withReceipts(resources),
    lng: language,
    fallbackLng: 'id',
    supportedLngs: ['id', 'en'],
    ns: [...namespaces],
    defaultNS: 'common',
    // React escapes on render; escaping here would show "&amp;" for "Teh & Roti".
    interpolation: { escapeValue: false },
    // Resources are in memory, so the instance is ready when init returns.
    initAsync: false,
  });
  return instance;
}

export const i18n = createI18n(initialLanguage());

/** Makes a language's translations available (to `i18n` and to later instances). */
export function addLanguage(language: Language, trees: Record<string, ResourceKey>): void {
  loaded[language] = trees;
  for (const [namespace, tree] of Object.entries(trees)) {
    i18n.addResourceBundle(language, namespace, tree, true, true);
  }
}

/** Fetches a language's chunk once; resolves when its texts can be shown. */
export async function loadLanguage(language: Language): Promise<void> {
  if (loaded[language]) return;
  addLanguage(language, (await bundles[language]()).default);
}

export function setLanguage(language: unknown): void {
  const next = toLanguage(language);
  if (typeof document !== 'undefined') document.documentElement.lang = next;
  if (i18n.language === next) return;
  if (loaded[next]) {
    void i18n.changeLanguage(next);
    return;
  }
  loadLanguage(next).then(
    () => void i18n.changeLanguage(next),
    (error: unknown) => console.error(error),
  );
}

/**
 * The text of an error as the server sends it: "CODE" or "CODE|name=value&...". A code
 * without a text, or any other string (the web layer's own sentences), is shown as it came.
 */
export function translateError(error: string | null | undefined, instance: I18n = i18n): string {
  if (!error) return '';
  const bar = error.indexOf('|');
  const code = bar < 0 ? error : error.slice(0, bar);
  const params: Record<string, string> = {};
  if (bar >= 0) {
    for (const [name, value] of new URLSearchParams(error.slice(bar + 1))) params[name] = value;
  }
  const key = `common:errors.${code}`;
  if (!/^[A-Z_]+$/.test(code) || !instance.exists(key)) return error;
  return instance.t(key, params);
}

export type Message = string | { key: string; params?: Record<string, unknown> } | null | undefined;

/** A toast or flash message: a translation key, or a key with parameters. */
export function translateMessage(message: Message, instance: I18n = i18n): string {
  if (!message) return '';
  if (typeof message === 'string') return instance.t(message);
  return instance.t(message.key, message.params ?? {});
}
