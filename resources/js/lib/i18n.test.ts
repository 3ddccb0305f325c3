import { describe, expect, it } from 'vitest';
import codesHeader from '../../../app/support/errors/codes.hpp?raw';
import { createI18n, initialLanguage, namespaces, translateError, translateMessage } from './i18n';
import { loadResources } from './translations/all';

function keyPaths(tree: unknown, prefix = ''): string[] {
  if (tree === null || typeof tree !== 'object') return [prefix];
  return Object.entries(tree as Record<string, unknown>).flatMap(([key, value]) =>
    keyPaths(value, prefix ? `${prefix}.${key}` : key),
  );
}

// The server's codes are declared in one header; the ones before this line have a client text.
const withTextSection = codesHeader.split('// Codes the client shows as they are')[0] ?? '';
const serverCodes = [...withTextSection.matchAll(/=\s*"([A-Z_]+)";/g)].map((match) => match[1]!);
const rawCodes = [
  ...(codesHeader.split('// Codes the client shows as they are')[1] ?? '')
    .split('kCodesWithText')[0]!
    .matchAll(/=\s*"([A-Z_]+)";/g),
].map((match) => match[1]!);

describe('translations', () => {
  const resources = loadResources();

  it('has every namespace in both languages', () => {
    for (const language of ['id', 'en'] as const) {
      expect(Object.keys(resources[language]).sort()).toEqual([...namespaces].sort());
    }
  });

  it.each([...namespaces])('%s has the same keys in both languages', (namespace) => {
    const id = keyPaths(resources.id[namespace]).sort();
    const en = keyPaths(resources.en[namespace]).sort();
    expect(en).toEqual(id);
  });

  it('reads the codes from the server header', () => {
    expect(serverCodes).toContain('INVALID_CREDENTIALS');
    expect(serverCodes).toContain('NOT_FOUND');
    expect(rawCodes).toContain('AMOUNT_TOO_LARGE');
  });

  it.each(['id', 'en'] as const)('has a text for every server code in %s', (language) => {
    const errors = (resources[language].common as { errors: Record<string, string> }).errors;
    const missing = serverCodes.filter(
      (code) => typeof errors[code] !== 'string' || errors[code] === '',
    );
    expect(missing).toEqual([]);
    for (const fallback of ['generic', 'FORBIDDEN', 'NOT_FOUND'])
      expect(errors[fallback]).toBeTruthy();
    // Codes the server sends on purpose without a text are shown raw, so none may gain one.
    expect(rawCodes.filter((code) => code in errors)).toEqual([]);
  });
});

describe('translateError', () => {
  const en = createI18n('en');
  const id = createI18n('id');

  it.each([
    ['ITEM_SOLD_OUT|itemName=Es%20Teh', 'Es Teh is sold out.', 'Es Teh sedang habis.'],
    [
      'ITEM_SOLD_OUT|itemName=Teh%20%26%20Roti',
      'Teh & Roti is sold out.',
      'Teh & Roti sedang habis.',
    ],
    ['ITEM_SOLD_OUT|itemName=Kopi%2B', 'Kopi+ is sold out.', 'Kopi+ sedang habis.'],
    [
      'MODIFIER_SELECTION|group=Level%20Pedas',
      'Complete the choice for Level Pedas.',
      'Lengkapi pilihan untuk Level Pedas.',
    ],
    ['INVALID_CREDENTIALS', 'Wrong email or password.', 'Email atau kata sandi salah.'],
    ['INVALID_PIN|unused=1', 'Wrong PIN.', 'PIN salah.'],
    ['SOMETHING', 'SOMETHING', 'SOMETHING'],
    ['AMOUNT_TOO_LARGE', 'AMOUNT_TOO_LARGE', 'AMOUNT_TOO_LARGE'],
    ['generic', 'generic', 'generic'],
    [
      'The name field must not be greater than 40 characters.',
      'The name field must not be greater than 40 characters.',
      'The name field must not be greater than 40 characters.',
    ],
    ['', '', ''],
  ])('%j', (error, english, indonesian) => {
    expect(translateError(error, en)).toBe(english);
    expect(translateError(error, id)).toBe(indonesian);
  });

  it('gives nothing for no error', () => {
    expect(translateError(undefined, en)).toBe('');
    expect(translateError(null, en)).toBe('');
  });
});

describe('translations at run time', () => {
  const en = createI18n('en');

  it('does not escape interpolated text', () => {
    expect(en.t('common:table', { table: '<A&B>' })).toBe('Table <A&B>');
  });

  it('chooses plural forms by count', () => {
    expect(en.t('common:items', { count: 1 })).toBe('1 item');
    expect(en.t('common:items', { count: 3 })).toBe('3 items');
  });

  it('translates flash messages given as a key or as key and params', () => {
    expect(translateMessage('common:errors.CATEGORY_NOT_EMPTY', en)).toBe(
      'This category still has items. Move or delete them first.',
    );
    expect(
      translateMessage({ key: 'common:outlet.switched', params: { outlet: 'Blok M' } }, en),
    ).toBe('Now working at Blok M.');
    expect(translateMessage(null, en)).toBe('');
  });

  it('falls back to Indonesian for a text missing in English', () => {
    const instance = createI18n('en');
    instance.addResource('id', 'common', 'onlyIndonesian', 'Hanya Indonesia');
    expect(instance.t('common:onlyIndonesian')).toBe('Hanya Indonesia');
  });
});

describe('initialLanguage', () => {
  function documentWith(text: string | null): Document {
    return {
      querySelector: () => (text === null ? null : { textContent: text }),
    } as unknown as Document;
  }

  it.each([
    ['{"component":"Home","props":{"locale":"en"}}', 'en'],
    ['{"component":"Home","props":{"locale":"id"}}', 'id'],
    ['{"component":"Home","props":{"locale":"fr"}}', 'id'],
    ['{"component":"Home","props":{}}', 'id'],
    ['not json', 'id'],
    [null, 'id'],
  ])('%j gives %s', (text, language) => {
    expect(initialLanguage(documentWith(text))).toBe(language);
  });

  it('is Indonesian without a document', () => {
    expect(initialLanguage(undefined)).toBe('id');
  });
});
