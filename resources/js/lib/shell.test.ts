import { beforeEach, describe, expect, it } from 'vitest';
import { useToasts } from '@/stores/toasts';
import { setLanguage } from './i18n';
import { showFlash } from './shell';
import { errorTextKey, errorTitleKey } from '@/pages/Error';

const shown = () => useToasts.getState().toasts.map((toast) => [toast.tone, toast.text]);

describe('flash toasts', () => {
  beforeEach(() => {
    useToasts.getState().clear();
    setLanguage('en');
  });

  it('translates keys, keys with params and both kinds', () => {
    showFlash({
      success: { key: 'common:outlet.switched', params: { outlet: 'Blok M' } },
      error: 'common:errors.CATEGORY_NOT_EMPTY',
      placedOrder: { id: 5 },
    });
    expect(shown()).toEqual([
      ['success', 'Now working at Blok M.'],
      ['error', 'This category still has items. Move or delete them first.'],
    ]);
  });

  it('shows nothing for an empty flash', () => {
    showFlash({});
    showFlash(null);
    expect(shown()).toEqual([]);
  });
});

describe('error page texts', () => {
  it.each([
    [403, 'NO_OUTLET', 'forbidden.title', 'errors.NO_OUTLET'],
    [403, 'Forbidden', 'forbidden.title', 'errors.FORBIDDEN'],
    [403, 'SOMETHING_ELSE', 'forbidden.title', 'errors.FORBIDDEN'],
    [404, 'Not Found', 'notFound.title', 'errors.NOT_FOUND'],
    [500, 'Internal Server Error', 'errorPage.title', 'errors.generic'],
    [419, 'Page Expired', 'errorPage.title', 'errors.generic'],
  ])('%d %s', (status, message, title, text) => {
    expect(errorTitleKey(status)).toBe(title);
    expect(errorTextKey(status, message)).toBe(text);
  });
});
