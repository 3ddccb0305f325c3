import { useSyncExternalStore } from 'react';
import { readStorage, storageKeys, writeStorage } from '@/lib/storage';

export type Theme = 'light' | 'dark' | 'system';

export const THEME_EVENT = 'bilumo:theme';

export function toTheme(value: unknown): Theme {
  return value === 'dark' || value === 'system' ? value : 'light';
}

export function storedTheme(): Theme {
  return toTheme(readStorage(storageKeys.theme));
}

/** Paths of the public pages, which always stay light (keep in line with the page template). */
export function isPublicPath(path: string): boolean {
  return (
    path === '/' ||
    path === '/pricing' ||
    path === '/about' ||
    path === '/register' ||
    path.startsWith('/invite/') ||
    path.startsWith('/r/')
  );
}

function prefersDark(): boolean {
  try {
    return window.matchMedia('(prefers-color-scheme: dark)').matches;
  } catch {
    return false;
  }
}

export function isDark(theme: Theme, path: string, deviceDark: boolean): boolean {
  if (isPublicPath(path)) return false;
  return theme === 'dark' || (theme === 'system' && deviceDark);
}

export function applyTheme(path: string = window.location.pathname): void {
  document.documentElement.classList.toggle('dark', isDark(storedTheme(), path, prefersDark()));
}

export function chooseTheme(theme: Theme): void {
  writeStorage(storageKeys.theme, theme);
  window.dispatchEvent(new CustomEvent(THEME_EVENT, { detail: theme }));
}

/** Calls back on every change of the stored choice (this tab or another) or of the device preference. */
export function onThemeChange(callback: () => void): () => void {
  const onStorage = (event: StorageEvent) => {
    if (event.key === null || event.key === storageKeys.theme) callback();
  };
  window.addEventListener(THEME_EVENT, callback);
  window.addEventListener('storage', onStorage);
  let media: MediaQueryList | null = null;
  try {
    media = window.matchMedia('(prefers-color-scheme: dark)');
    media.addEventListener('change', callback);
  } catch {
    media = null;
  }
  return () => {
    window.removeEventListener(THEME_EVENT, callback);
    window.removeEventListener('storage', onStorage);
    media?.removeEventListener('change', callback);
  };
}

/** The stored choice, following changes; the frames re-apply the rule with it. */
export function useTheme(): Theme {
  return useSyncExternalStore(onThemeChange, storedTheme, () => 'light');
}
