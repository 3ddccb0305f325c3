import { useEffect } from 'react';
import { applyTheme, onThemeChange } from '@/lib/theme';

/** Keeps the dark class in line with the stored choice, the device preference and the path. */
export function useThemeSync(url: string): void {
  useEffect(() => {
    const path = url.split(/[?#]/)[0] || '/';
    applyTheme(path);
    return onThemeChange(() => applyTheme(path));
  }, [url]);
}
