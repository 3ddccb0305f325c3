import { http, router } from '@inertiajs/react';
import type Pusher from 'pusher-js';
import { LiveController, type LiveEventDetail, type LiveProps } from '@/lib/live/controller';
import { setLiveConnected } from '@/lib/live/status';

export const LIVE_EVENT = 'inertia:live';
export const LIVE_KEY = 'bilumo';
export const LIVE_PATH = '/live';

type PageLike = { component: string; liveProps?: LiveProps | null };

/** Client options for the page's own host: the server proxies /live to its broadcast server. */
export function socketOptions(location: Pick<Location, 'hostname' | 'port' | 'protocol'>) {
  const secure = location.protocol === 'https:';
  const port = Number(location.port) || (secure ? 443 : 80);
  return {
    cluster: 'bilumo', // required by the client, unused once wsHost is given
    wsHost: location.hostname,
    wsPort: port,
    wssPort: port,
    wsPath: LIVE_PATH,
    forceTLS: secure,
    // 'ws' is also the TLS transport on https pages; no HTTP fallbacks to outside hosts.
    enabledTransports: ['ws'] as ('ws' | 'wss')[],
    channelAuthorization: { endpoint: '/broadcasting/auth', transport: 'ajax' as const },
  };
}

/**
 * Opens the one live connection of this page load and follows the pages the router shows.
 * The socket id goes out on every request so the server leaves our own changes out.
 */
export function installLive(initialPage: PageLike): void {
  if (started || typeof window === 'undefined') return;
  started = true;
  // The pages shown until the client library has arrived; the last one is followed then.
  let latest = initialPage;
  let follow = (page: PageLike) => {
    latest = page;
  };
  router.on('beforeUpdate', (event) => follow(event.detail.page as PageLike));
  // The socket client is a sixth of the client code: fetched after the first paint, not with it.
  import('pusher-js').then(
    ({ default: PusherClient }) => {
      follow = connect(new PusherClient(LIVE_KEY, socketOptions(window.location)));
      follow(latest);
    },
    (error: unknown) => console.error('live updates: the client did not load', error),
  );
}

let started = false;

function connect(pusher: Pusher): (page: PageLike) => void {
  const controller = new LiveController({
    subscribe: (name, onEvent, onError) => {
      const channel = pusher.subscribe(name);
      const onAny = (event: string, payload: unknown) => {
        if (!event.startsWith('pusher:') && !event.startsWith('pusher_internal:'))
          onEvent(event, payload);
      };
      channel.bind_global(onAny);
      channel.bind('pusher:subscription_error', onError);
      return () => {
        channel.unbind_global(onAny);
        channel.unbind('pusher:subscription_error', onError);
        pusher.unsubscribe(name);
      };
    },
    reload: (props, done) => {
      router.reload({
        only: props,
        preserveErrors: true,
        onFinish: () => done(),
      });
    },
    isHidden: () => document.visibilityState === 'hidden',
    emit: (detail: LiveEventDetail) => {
      document.dispatchEvent(new CustomEvent(LIVE_EVENT, { detail, cancelable: true }));
    },
    log: (message, error) => console.error(message, error),
    now: () => performance.now(),
    setTimer: (callback, ms) => window.setTimeout(callback, ms),
    clearTimer: (timer) => window.clearTimeout(timer as number),
  });

  // pusher-js fires "connected" on every (re)connect, each with a new socket id and fresh
  // subscriptions; any after the first means events may have been missed meanwhile.
  let connectedBefore = false;
  pusher.connection.bind('connected', () => {
    if (connectedBefore) controller.reconnected();
    connectedBefore = true;
  });

  pusher.connection.bind('state_change', ({ current }: { current: string }) => {
    setLiveConnected(current === 'connected' || current === 'initialized');
  });

  http.onRequest((config) => {
    const socket = pusher.connection.socket_id;
    if (!socket) return config;
    return { ...config, headers: { ...config.headers, 'X-Socket-ID': socket } };
  });

  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') controller.visible();
  });

  return (page: PageLike) => controller.setPage(page.component, page.liveProps);
}

/** Calls back for every broadcast event the page's live props hear (sounds, alerts). */
export function onLiveEvent(callback: (detail: LiveEventDetail) => void): () => void {
  const listener = (event: Event) => callback((event as CustomEvent<LiveEventDetail>).detail);
  document.addEventListener(LIVE_EVENT, listener);
  return () => document.removeEventListener(LIVE_EVENT, listener);
}
