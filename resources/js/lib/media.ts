import { useSyncExternalStore } from 'react';

function query(media: string): MediaQueryList | null {
  try {
    return typeof window === 'undefined' || !window.matchMedia ? null : window.matchMedia(media);
  } catch {
    return null;
  }
}

export function matchesMedia(media: string): boolean {
  return query(media)?.matches ?? false;
}

export function useMediaQuery(media: string): boolean {
  return useSyncExternalStore(
    (callback) => {
      const list = query(media);
      list?.addEventListener('change', callback);
      return () => list?.removeEventListener('change', callback);
    },
    () => matchesMedia(media),
    () => false,
  );
}

export const isTouchScreen = () => matchesMedia('(pointer: coarse)');
