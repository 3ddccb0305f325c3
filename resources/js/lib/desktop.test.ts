import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HEARTBEAT_INTERVAL, startHeartbeat } from './desktop';

function fakeWindow(hostname: string, failing = false) {
  const listeners = new Map<string, () => void>();
  const fetch = vi.fn(() => (failing ? Promise.reject(new Error('offline')) : Promise.resolve({})));
  const sendBeacon = vi.fn(() => true);
  const win = {
    location: { hostname },
    fetch,
    navigator: { sendBeacon },
    setInterval: (callback: () => void, ms: number) => setInterval(callback, ms),
    clearInterval: (timer: ReturnType<typeof setInterval>) => clearInterval(timer),
    addEventListener: (name: string, callback: () => void) => listeners.set(name, callback),
    removeEventListener: (name: string) => listeners.delete(name),
  };
  return { win: win as unknown as Window, fetch, sendBeacon, listeners };
}

describe('desktop heartbeat', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each(['localhost', '127.0.0.1'])('beats at once and every 15 s on %s', (host) => {
    const { win, fetch, sendBeacon, listeners } = fakeWindow(host);
    const stop = startHeartbeat(win);
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(fetch).toHaveBeenCalledWith(
      '/desktop/alive',
      expect.objectContaining({ cache: 'no-store' }),
    );
    vi.advanceTimersByTime(HEARTBEAT_INTERVAL * 2);
    expect(fetch).toHaveBeenCalledTimes(3);
    listeners.get('pagehide')?.();
    expect(sendBeacon).toHaveBeenCalledWith('/desktop/closed');
    stop();
    vi.advanceTimersByTime(HEARTBEAT_INTERVAL * 2);
    expect(fetch).toHaveBeenCalledTimes(3);
  });

  it.each(['192.168.1.20', 'kasir.local', 'localhost.example'])('stays silent on %s', (host) => {
    const { win, fetch, listeners } = fakeWindow(host);
    startHeartbeat(win);
    vi.advanceTimersByTime(HEARTBEAT_INTERVAL * 3);
    expect(fetch).not.toHaveBeenCalled();
    expect(listeners.size).toBe(0);
  });

  it('keeps beating after a failed beat', async () => {
    const { win, fetch } = fakeWindow('localhost', true);
    startHeartbeat(win);
    await Promise.resolve();
    vi.advanceTimersByTime(HEARTBEAT_INTERVAL);
    expect(fetch).toHaveBeenCalledTimes(2);
  });
});
