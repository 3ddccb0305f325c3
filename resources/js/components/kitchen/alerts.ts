import { useCallback, useEffect, useRef, useState } from 'react';

// Banners for what the kitchen must notice: a new order or round, and a cancelled order.

export type NewRoundAlert = {
  key: string;
  kind: 'new' | 'more';
  orderId: number;
  number: number;
  round: number;
};

export type CancelledAlert = {
  key: string;
  kind: 'cancelled';
  orderId: number;
  number: number;
  reason: string;
};

export type KitchenAlert = NewRoundAlert | CancelledAlert;

export const MAX_ALERTS = 3;
/** A new-order banner goes by itself; a cancellation stays until someone confirms it. */
export const ALERT_MS = 6_000;
export const FRESH_MS = 8_000;

/** Oldest first; an alert with the same key takes the old one's place at the end. */
export function pushAlert(
  alerts: readonly KitchenAlert[],
  alert: KitchenAlert,
  max: number = MAX_ALERTS,
): KitchenAlert[] {
  const kept = alerts.filter((candidate) => candidate.key !== alert.key);
  kept.push(alert);
  return kept.slice(-max);
}

type Timers = Map<string, ReturnType<typeof setTimeout>>;

function restart(timers: Timers, key: string, ms: number, done: () => void) {
  const old = timers.get(key);
  if (old !== undefined) clearTimeout(old);
  timers.set(
    key,
    setTimeout(() => {
      timers.delete(key);
      done();
    }, ms),
  );
}

function stop(timers: Timers, key: string) {
  const old = timers.get(key);
  if (old !== undefined) clearTimeout(old);
  timers.delete(key);
}

/** The screen's alerts and fresh tickets, with timers that end with the screen. */
export function useKitchenAlerts() {
  const [alerts, setAlerts] = useState<KitchenAlert[]>([]);
  const [fresh, setFresh] = useState<ReadonlySet<string>>(() => new Set());
  const alertTimers = useRef<Timers>(new Map());
  const freshTimers = useRef<Timers>(new Map());

  useEffect(() => {
    const alertsAtEnd = alertTimers.current;
    const freshAtEnd = freshTimers.current;
    return () => {
      for (const timer of [...alertsAtEnd.values(), ...freshAtEnd.values()]) clearTimeout(timer);
      alertsAtEnd.clear();
      freshAtEnd.clear();
    };
  }, []);

  const dismiss = useCallback((key: string) => {
    stop(alertTimers.current, key);
    setAlerts((current) => current.filter((alert) => alert.key !== key));
  }, []);

  const push = useCallback(
    (alert: KitchenAlert) => {
      setAlerts((current) => {
        const next = pushAlert(current, alert);
        for (const old of current) {
          if (!next.some((kept) => kept.key === old.key)) stop(alertTimers.current, old.key);
        }
        return next;
      });
      if (alert.kind === 'cancelled') stop(alertTimers.current, alert.key);
      else restart(alertTimers.current, alert.key, ALERT_MS, () => dismiss(alert.key));
    },
    [dismiss],
  );

  const markFresh = useCallback((key: string) => {
    setFresh((current) => new Set(current).add(key));
    restart(freshTimers.current, key, FRESH_MS, () =>
      setFresh((current) => {
        const next = new Set(current);
        next.delete(key);
        return next;
      }),
    );
  }, []);

  return { alerts, fresh, push, dismiss, markFresh };
}
