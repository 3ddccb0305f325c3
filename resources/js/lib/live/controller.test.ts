import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  LiveController,
  type LiveEventDetail,
  type LiveProps,
  wireChannelName,
} from './controller';

const orderEvents = ['OrderPlaced', 'ItemsAdded', 'OrderUpdated', 'OrderCancelled'];
const outlet = (id: number) => ({ name: `outlets.${id}.orders`, type: 'private' as const });

const posProps: LiveProps = {
  openBills: { listeners: [{ channel: outlet(3), events: orderEvents }] },
};
const ordersProps: LiveProps = {
  orders: { listeners: [{ channel: outlet(3), events: orderEvents }] },
  selected: { listeners: [{ channel: outlet(3), events: ['OrderUpdated'] }] },
};
const reportProps: LiveProps = {
  report: {
    listeners: [
      { channel: outlet(3), events: orderEvents },
      { channel: outlet(5), events: orderEvents },
    ],
    throttle: 5000,
  },
};

function setup() {
  let hidden = false;
  const handlers = new Map<string, (event: string, payload: unknown) => void>();
  const failures = new Map<string, (error: unknown) => void>();
  const subscribe = vi.fn();
  const leave = vi.fn();
  const reloads: string[][] = [];
  const pending: (() => void)[] = [];
  const events: LiveEventDetail[] = [];
  const log = vi.fn();
  const controller = new LiveController({
    subscribe: (channel, onEvent, onError) => {
      subscribe(channel);
      handlers.set(channel, onEvent);
      failures.set(channel, onError);
      return () => {
        leave(channel);
        handlers.delete(channel);
      };
    },
    reload: (props, done) => {
      reloads.push([...props].sort());
      pending.push(done);
    },
    isHidden: () => hidden,
    emit: (detail) => events.push(detail),
    log,
    now: () => Date.now(),
    setTimer: (callback, ms) => setTimeout(callback, ms),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  });
  const send = (channel: string, event: string, payload: unknown = {}) => {
    const handler = handlers.get(channel);
    if (!handler) throw new Error(`not subscribed to ${channel}`);
    handler(event, payload);
  };
  const finishAll = () => pending.splice(0).forEach((done) => done());
  return {
    controller,
    send,
    reloads,
    finishAll,
    events,
    subscribe,
    leave,
    log,
    failures,
    hide: (value: boolean) => {
      hidden = value;
    },
  };
}

describe('live controller', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('adds the broadcaster prefix to channel names', () => {
    expect(wireChannelName(outlet(3))).toBe('private-outlets.3.orders');
    expect(wireChannelName({ name: 'news' })).toBe('news');
    expect(wireChannelName({ name: 'room', type: 'presence' })).toBe('presence-room');
    expect(wireChannelName({ name: 'x', type: 'encrypted-private' })).toBe('private-encrypted-x');
  });

  it('collects a burst for 32 ms and reloads the affected props in one request', () => {
    const live = setup();
    live.controller.setPage('Orders/Index', ordersProps);
    live.send('private-outlets.3.orders', 'OrderPlaced');
    live.send('private-outlets.3.orders', 'OrderUpdated');
    vi.advanceTimersByTime(31);
    expect(live.reloads).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(live.reloads).toEqual([['orders', 'selected']]);
  });

  it('reloads only the props that listen for the event', () => {
    const live = setup();
    live.controller.setPage('Orders/Index', ordersProps);
    live.send('private-outlets.3.orders', 'OrderPlaced');
    vi.advanceTimersByTime(32);
    expect(live.reloads).toEqual([['orders']]);
  });

  it('reloads a prop at most once per second, then catches up', () => {
    const live = setup();
    live.controller.setPage('Pos', posProps);
    live.send('private-outlets.3.orders', 'OrderPlaced');
    vi.advanceTimersByTime(32);
    live.finishAll();
    live.send('private-outlets.3.orders', 'OrderUpdated');
    vi.advanceTimersByTime(500);
    live.send('private-outlets.3.orders', 'OrderUpdated');
    // The first reload went out at 32 ms, so the next one is due at 1,032 ms.
    vi.advanceTimersByTime(499);
    expect(live.reloads).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(live.reloads).toEqual([['openBills'], ['openBills']]);
  });

  it('honours a prop’s own throttle', () => {
    const live = setup();
    live.controller.setPage('Reports', reportProps);
    live.send('private-outlets.5.orders', 'OrderPlaced');
    vi.advanceTimersByTime(32);
    live.finishAll();
    live.send('private-outlets.3.orders', 'OrderPlaced');
    vi.advanceTimersByTime(4_999);
    expect(live.reloads).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(live.reloads).toHaveLength(2);
  });

  it('does not start a second reload of a prop while the first is running', () => {
    const live = setup();
    live.controller.setPage('Pos', posProps);
    live.send('private-outlets.3.orders', 'OrderPlaced');
    vi.advanceTimersByTime(32);
    live.send('private-outlets.3.orders', 'OrderPlaced');
    vi.advanceTimersByTime(5_000);
    expect(live.reloads).toHaveLength(1);
    live.finishAll();
    vi.advanceTimersByTime(32);
    expect(live.reloads).toHaveLength(2);
  });

  it('reloads nothing while hidden and the stale props when visible again', () => {
    const live = setup();
    live.controller.setPage('Orders/Index', ordersProps);
    live.hide(true);
    live.send('private-outlets.3.orders', 'OrderUpdated');
    vi.advanceTimersByTime(60_000);
    expect(live.reloads).toEqual([]);
    live.hide(false);
    live.controller.visible();
    vi.advanceTimersByTime(0);
    expect(live.reloads).toEqual([['orders', 'selected']]);
  });

  it('does nothing on becoming visible when nothing is stale', () => {
    const live = setup();
    live.controller.setPage('Pos', posProps);
    live.controller.visible();
    vi.advanceTimersByTime(5_000);
    expect(live.reloads).toEqual([]);
  });

  it('reloads every live prop after a reconnect', () => {
    const live = setup();
    live.controller.setPage('Orders/Index', ordersProps);
    live.controller.reconnected();
    vi.advanceTimersByTime(32);
    expect(live.reloads).toEqual([['orders', 'selected']]);
  });

  it('holds a channel while any prop listens and leaves after the last', () => {
    const live = setup();
    live.controller.setPage('Reports', reportProps);
    expect(live.subscribe.mock.calls.map((call) => call[0])).toEqual([
      'private-outlets.3.orders',
      'private-outlets.5.orders',
    ]);
    // Outlet 3 is still heard on the next page, so it is not left and re-joined.
    live.controller.setPage('Pos', posProps);
    expect(live.leave.mock.calls.map((call) => call[0])).toEqual(['private-outlets.5.orders']);
    expect(live.subscribe).toHaveBeenCalledTimes(2);
    live.controller.setPage('Home', undefined);
    expect(live.leave.mock.calls.map((call) => call[0])).toEqual([
      'private-outlets.5.orders',
      'private-outlets.3.orders',
    ]);
    expect(live.controller.subscribedChannels()).toEqual([]);
  });

  it('drops stale props that the next page does not have', () => {
    const live = setup();
    live.controller.setPage('Orders/Index', ordersProps);
    live.send('private-outlets.3.orders', 'OrderUpdated');
    live.controller.setPage('Pos', posProps);
    vi.advanceTimersByTime(2_000);
    expect(live.reloads).toEqual([]);
  });

  it('hands every event to the page with the props it affects', () => {
    const live = setup();
    live.controller.setPage('Orders/Index', ordersProps);
    live.send('private-outlets.3.orders', 'OrderPlaced', { order_id: 12 });
    live.send('private-outlets.3.orders', 'Unrelated', { x: 1 });
    expect(live.events).toEqual([
      {
        props: ['orders'],
        channel: 'private-outlets.3.orders',
        event: 'OrderPlaced',
        payload: { order_id: 12 },
      },
      { props: [], channel: 'private-outlets.3.orders', event: 'Unrelated', payload: { x: 1 } },
    ]);
    vi.advanceTimersByTime(32);
    expect(live.reloads).toEqual([['orders']]);
  });

  it('logs a failed subscription with the channel name', () => {
    const live = setup();
    live.controller.setPage('Pos', posProps);
    live.failures.get('private-outlets.3.orders')?.({ status: 403 });
    expect(live.log).toHaveBeenCalledWith(expect.stringContaining('private-outlets.3.orders'), {
      status: 403,
    });
  });
});
