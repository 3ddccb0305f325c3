import type { ReactNode } from 'react';

type Props = { children?: ReactNode };

/** The frame of the work screens. Navigation arrives with the shell; for now it only hosts the screen. */
export default function AppFrame({ children }: Props) {
  return (
    <div className="min-h-dvh">
      <main className="min-h-dvh">{children}</main>
    </div>
  );
}
