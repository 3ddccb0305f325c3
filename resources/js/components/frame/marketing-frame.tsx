import type { ReactNode } from 'react';

type Props = { children?: ReactNode };

/** The frame of the public pages of the web edition. */
export default function MarketingFrame({ children }: Props) {
  return (
    <div className="flex min-h-dvh flex-col bg-white text-slate-900">
      <main className="flex-1">{children}</main>
    </div>
  );
}
