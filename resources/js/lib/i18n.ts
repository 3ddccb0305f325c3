import i18next, { type i18n as I18n, type ResourceKey } from 'i18next';
import { initReactI18next } from 'react-i18next';
import type { Language } from '@/lib/format';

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

// Compiled in: the shop's tablets may be offline from the internet, and nothing is fetched.
const files = import.meta.glob<ResourceKey>('../locales/*/*.json', {
  eager: true,
  import: 'default',
});

/** The translation files as { language: { namespace: tree } }. */
export function loadResources(): Resources {
  const resources: Resources = { id: {}, en: {} };
  for (const [path, tree] of Object.entries(files)) {
    const match = /locales\/(id|en)\/([a-z]+)\.json$/.exec(path);
    if (!match) continue;
    resources[match[1] as Language][match[2] as string] = tree;
  }
  return resources;
}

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

export function createI18n(language: Language): I18n {
  const instance = i18next.createInstance();
  void instance.use(initReactI18next).init({
    resources: loadResources(),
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

export function setLanguage(language: unknown): void {
  const next = toLanguage(language);
  if (i18n.language !== next) void i18n.changeLanguage(next);
  if (typeof document !== 'undefined') document.documentElement.lang = next;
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
