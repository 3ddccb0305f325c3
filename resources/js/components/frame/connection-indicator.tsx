import { WifiOff } from 'lucide-react';
import { useEffect, useState, useSyncExternalStore } from 'react';
import { useTranslation } from 'react-i18next';
import { isLiveConnected, subscribeLiveStatus } from '@/lib/live/status';
import { cn } from '@/lib/cn';

/** A short loss (a tablet waking up, a server restart) is not worth alarming anyone. */
export const OFFLINE_NOTICE_AFTER_MS = 4_000;

function useOfflineFor(ms: number): boolean {
  const connected = useSyncExternalStore(subscribeLiveStatus, isLiveConnected, () => true);
  const [long, setLong] = useState(false);
  useEffect(() => {
    if (connected) return;
    const timer = window.setTimeout(() => setLong(true), ms);
    return () => {
      window.clearTimeout(timer);
      setLong(false);
    };
  }, [connected, ms]);
  return !connected && long;
}

/** A small mark while live updates are cut off; it goes by itself when they are back. */
export function ConnectionIndicator({ className }: { className?: string }) {
  const { t } = useTranslation();
  const offline = useOfflineFor(OFFLINE_NOTICE_AFTER_MS);
  if (!offline) return null;
  return (
    <div
      role="status"
      data-testid="live-offline"
      className={cn(
        'pointer-events-none fixed top-1.5 left-1/2 z-[55] -translate-x-1/2 print:hidden',
        className,
      )}
    >
      <span className="inline-flex items-center gap-1.5 rounded-full bg-amber-100 px-3 py-1 text-xs font-medium whitespace-nowrap sm:gap-2 sm:px-3.5 sm:py-1.5 sm:text-sm text-amber-900 shadow-md ring-1 ring-amber-300 dark:bg-amber-950 dark:text-amber-100 dark:ring-amber-500/40">
        <WifiOff className="size-4" aria-hidden="true" />
        {t('connection.reconnecting')}
      </span>
    </div>
  );
}
