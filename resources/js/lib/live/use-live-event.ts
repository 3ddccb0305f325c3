import { useEffect, useRef } from 'react';
import { onLiveEvent } from '@/lib/live/connection';
import type { LiveEventDetail } from '@/lib/live/controller';

/** Runs the callback for every broadcast event the page hears, e.g. to play a sound. */
export function useLiveEvent(callback: (detail: LiveEventDetail) => void): void {
  const latest = useRef(callback);
  useEffect(() => {
    latest.current = callback;
  });
  useEffect(() => onLiveEvent((detail) => latest.current(detail)), []);
}
