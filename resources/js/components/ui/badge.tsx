import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/lib/cn';
import { type BadgeTone, orderStatusTone, paymentStatusTone, sourceColor } from '@/lib/colors';
import { type SourceLike, sourceLabel } from '@/lib/format';

const tones: Record<BadgeTone, string> = {
  gray: 'bg-slate-100 text-slate-700 dark:bg-slate-800 dark:text-slate-200',
  blue: 'bg-blue-100 text-blue-800 dark:bg-blue-500/20 dark:text-blue-200',
  amber: 'bg-amber-100 text-amber-900 dark:bg-amber-500/20 dark:text-amber-200',
  green: 'bg-green-100 text-green-800 dark:bg-green-500/20 dark:text-green-200',
  red: 'bg-red-100 text-red-800 dark:bg-red-500/20 dark:text-red-200',
  violet: 'bg-violet-100 text-violet-800 dark:bg-violet-500/20 dark:text-violet-200',
  orange: 'bg-orange-100 text-orange-800 dark:bg-orange-500/20 dark:text-orange-200',
};

const badgeBase =
  'inline-flex items-center gap-1 rounded-full px-2.5 py-0.5 text-xs font-semibold whitespace-nowrap';

export function Badge({
  tone = 'gray',
  children,
  className,
}: {
  tone?: BadgeTone;
  children: ReactNode;
  className?: string;
}) {
  return <span className={cn(badgeBase, tones[tone], className)}>{children}</span>;
}

export function OrderStatusBadge({ status }: { status: string }) {
  const { t } = useTranslation();
  return <Badge tone={orderStatusTone[status] ?? 'gray'}>{t(`orderStatus.${status}`)}</Badge>;
}

export function PaymentStatusBadge({ status }: { status: string }) {
  const { t } = useTranslation();
  return <Badge tone={paymentStatusTone[status] ?? 'gray'}>{t(`paymentStatus.${status}`)}</Badge>;
}

export function SourceBadge({ source }: { source: SourceLike }) {
  const { t } = useTranslation();
  return (
    <span className={cn(badgeBase, sourceColor(source.code))}>
      {sourceLabel((key, options) => t(key, options ?? {}), source)}
    </span>
  );
}
