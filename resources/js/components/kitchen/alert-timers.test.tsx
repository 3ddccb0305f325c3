// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, type Rendered } from '@/test/render';
import { ALERT_MS, FRESH_MS, useKitchenAlerts } from './alerts';

let view: Rendered | null = null;
let state: ReturnType<typeof useKitchenAlerts> | null = null;

const keys = () => state!.alerts.map((alert) => alert.key);

beforeEach(() => {
  vi.useFakeTimers();
  function Probe() {
    state = useKitchenAlerts();
    return null;
  }
  view = render(<Probe />);
});

afterEach(() => {
  view?.unmount();
  view = null;
  vi.useRealTimers();
});

describe('alert timers', () => {
  it('lets a new-order alert go after six seconds but keeps a cancellation', () => {
    act(() => {
      state!.push({ key: '1:1', kind: 'new', orderId: 1, number: 5, round: 1 });
      state!.push({ key: 'cancelled:2', kind: 'cancelled', orderId: 2, number: 6, reason: '' });
    });
    act(() => vi.advanceTimersByTime(ALERT_MS - 1));
    expect(keys()).toEqual(['1:1', 'cancelled:2']);
    act(() => vi.advanceTimersByTime(1));
    expect(keys()).toEqual(['cancelled:2']);
    act(() => vi.advanceTimersByTime(60 * 60_000));
    expect(keys()).toEqual(['cancelled:2']);
    act(() => state!.dismiss('cancelled:2'));
    expect(keys()).toEqual([]);
  });

  it('gives a repeated alert its full time again', () => {
    const alert = { key: '1:2', kind: 'more', orderId: 1, number: 5, round: 2 } as const;
    act(() => state!.push(alert));
    act(() => vi.advanceTimersByTime(5_000));
    act(() => state!.push(alert));
    act(() => vi.advanceTimersByTime(5_000));
    expect(keys()).toEqual(['1:2']);
    act(() => vi.advanceTimersByTime(1_000));
    expect(keys()).toEqual([]);
  });

  it('marks a ticket fresh for eight seconds', () => {
    act(() => state!.markFresh('3:1'));
    act(() => vi.advanceTimersByTime(FRESH_MS - 1));
    expect(state!.fresh.has('3:1')).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(state!.fresh.has('3:1')).toBe(false);
  });

  it('stops its timers when the screen closes', () => {
    act(() => state!.push({ key: '1:1', kind: 'new', orderId: 1, number: 5, round: 1 }));
    view?.unmount();
    view = null;
    expect(vi.getTimerCount()).toBe(0);
  });
});
