// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyTheme, chooseTheme, isDark, isPublicPath, onThemeChange, storedTheme } from './theme';

describe('theme rule', () => {
  it.each([
    ['dark', '/pos', false, true],
    ['system', '/pos', true, true],
    ['system', '/pos', false, false],
    ['light', '/kitchen', true, false],
    ['system', '/pricing', true, false],
    ['dark', '/r/abc123', false, false],
    ['dark', '/', false, false],
    ['dark', '/invite/5', false, false],
    ['dark', '/register', false, false],
    ['dark', '/login', false, true],
    ['dark', '/receipts', false, true],
  ] as const)('%s on %s (device dark: %s)', (theme, path, deviceDark, dark) => {
    expect(isDark(theme, path, deviceDark)).toBe(dark);
  });

  it.each([
    ['/about', true],
    ['/r/', true],
    ['/rx', false],
    ['/invitex', false],
  ])('%s public: %s', (path, isPublic) => {
    expect(isPublicPath(path)).toBe(isPublic);
  });
});

describe('theme choice', () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => document.documentElement.classList.remove('dark'));

  it('reads an unknown stored value as light', () => {
    localStorage.setItem('bilumo.theme', 'sepia');
    expect(storedTheme()).toBe('light');
  });

  it('stores the choice, announces it and follows other tabs', () => {
    const changed = vi.fn();
    const stop = onThemeChange(changed);
    chooseTheme('dark');
    expect(localStorage.getItem('bilumo.theme')).toBe('dark');
    expect(changed).toHaveBeenCalledTimes(1);
    applyTheme('/orders');
    expect(document.documentElement.classList.contains('dark')).toBe(true);

    // Another tab chose light: only the storage event tells this one.
    localStorage.setItem('bilumo.theme', 'light');
    window.dispatchEvent(new StorageEvent('storage', { key: 'bilumo.theme', newValue: 'light' }));
    window.dispatchEvent(
      new StorageEvent('storage', { key: 'bilumo.sidebar', newValue: 'expanded' }),
    );
    expect(changed).toHaveBeenCalledTimes(2);
    applyTheme('/orders');
    expect(document.documentElement.classList.contains('dark')).toBe(false);
    stop();
    chooseTheme('dark');
    expect(changed).toHaveBeenCalledTimes(2);
  });

  it('never darkens a public page', () => {
    chooseTheme('dark');
    applyTheme('/pricing');
    expect(document.documentElement.classList.contains('dark')).toBe(false);
  });
});
