import { usePage } from '@inertiajs/react';
import type { ReactNode } from 'react';
import { useThemeSync } from '@/components/frame/use-theme-sync';

type Props = { children?: ReactNode };

/** The frame of the public pages of the web edition. */
export default function MarketingFrame({ children }: Props) {
  // Most public pages always stay light, but not every marketing address is one of them.
  useThemeSync(usePage().url);
  return (
    <div className="flex min-h-dvh flex-col bg-white text-slate-900">
      <main className="flex-1">{children}</main>
    </div>
  );
}
