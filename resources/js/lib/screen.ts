import { useEffect, useSyncExternalStore } from 'react';

export function isFullscreen(): boolean {
  return typeof document !== 'undefined' && document.fullscreenElement != null;
}

/** False when the browser refused (no user gesture, not allowed, not offered). */
export async function enterFullscreen(): Promise<boolean> {
  try {
    // "hide" asks mobile browsers to drop their own navigation bar as well.
    await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
    return true;
  } catch {
    return false;
  }
}

export function fullscreenSupported(): boolean {
  return (
    typeof document !== 'undefined' &&
    document.fullscreenEnabled === true &&
    typeof document.documentElement.requestFullscreen === 'function'
  );
}

export async function exitFullscreen(): Promise<void> {
  try {
    if (isFullscreen()) await document.exitFullscreen();
  } catch {
    // Already left.
  }
}

function onFullscreenChange(callback: () => void): () => void {
  document.addEventListener('fullscreenchange', callback);
  return () => document.removeEventListener('fullscreenchange', callback);
}

export function useFullscreen(): boolean {
  return useSyncExternalStore(onFullscreenChange, isFullscreen, () => false);
}

type WakeLock = { release: () => Promise<void> };
type WakeLockNavigator = Navigator & {
  wakeLock?: { request: (type: 'screen') => Promise<WakeLock> };
};

/** Keeps the screen awake while `active` holds; browsers drop the lock when hidden, so it is retaken. */
export function useWakeLock(active: boolean): void {
  useEffect(() => {
    if (!active) return;
    const wakeLock = (navigator as WakeLockNavigator).wakeLock;
    if (!wakeLock) return;
    let lock: WakeLock | null = null;
    let ended = false;
    const request = () => {
      if (document.visibilityState !== 'visible') return;
      wakeLock
        .request('screen')
        .then((taken) => {
          if (ended) void taken.release().catch(() => {});
          else lock = taken;
        })
        .catch(() => {
          // Battery saver or policy: the screen may dim, nothing else breaks.
        });
    };
    request();
    document.addEventListener('visibilitychange', request);
    return () => {
      ended = true;
      document.removeEventListener('visibilitychange', request);
      void lock?.release().catch(() => {});
    };
  }, [active]);
}
