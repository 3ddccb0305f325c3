// The desktop program keeps running while its window on this computer reports that it lives.

export const HEARTBEAT_INTERVAL = 15_000;

export function isServerComputer(hostname: string): boolean {
  return hostname === 'localhost' || hostname === '127.0.0.1';
}

/** Starts the heartbeat on the server's own computer; returns the function that stops it. */
export function startHeartbeat(win: Window = window): () => void {
  if (!isServerComputer(win.location.hostname)) return () => {};
  const beat = () => {
    win.fetch('/desktop/alive', { cache: 'no-store', credentials: 'same-origin' }).catch(() => {
      // The next beat follows; a missed one is harmless.
    });
  };
  const closed = () => {
    win.navigator.sendBeacon?.('/desktop/closed');
  };
  beat();
  const timer = win.setInterval(beat, HEARTBEAT_INTERVAL);
  win.addEventListener('pagehide', closed);
  return () => {
    win.clearInterval(timer);
    win.removeEventListener('pagehide', closed);
  };
}
