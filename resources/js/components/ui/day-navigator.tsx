import { ChevronLeft, ChevronRight } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { dateFormatters } from '@/lib/format';
import { cn } from '@/lib/cn';
import { shiftDay } from '@/lib/report';

export type DayNavigatorProps = {
  /** The business day shown ("YYYY-MM-DD"). */
  date: string;
  /** The outlet's today; no later day can be chosen. */
  today: string;
  onChange: (day: string) => void;
  disabled?: boolean;
  className?: string;
};

/** "Today", "Yesterday" or the long date, with previous/next day buttons and a date picker. */
export function DayNavigator({ date, today, onChange, disabled, className }: DayNavigatorProps) {
  const { t, i18n } = useTranslation();
  const label =
    date === today
      ? t('time.today')
      : date === shiftDay(today, -1)
        ? t('time.yesterday')
        : dateFormatters(i18n.language).businessDate(date);
  const atToday = date >= today;
  const choose = (day: string) => {
    if (!/^\d{4}-\d{2}-\d{2}$/.test(day)) return;
    onChange(day > today ? today : day);
  };
  const button =
    'inline-flex size-10 items-center justify-center rounded-xl text-slate-700 hover:bg-slate-100 disabled:cursor-not-allowed disabled:opacity-40 dark:text-slate-200 dark:hover:bg-slate-800';
  return (
    <div
      data-testid="day-navigator"
      className={cn(
        'inline-flex items-center gap-1 rounded-2xl border border-slate-200 bg-white p-1 dark:border-slate-700 dark:bg-slate-900',
        className,
      )}
    >
      <button
        type="button"
        className={button}
        aria-label={t('time.previousDay')}
        disabled={disabled}
        onClick={() => choose(shiftDay(date, -1))}
      >
        <ChevronLeft className="size-5" aria-hidden="true" />
      </button>
      <label className="relative flex min-w-32 cursor-pointer items-center justify-center px-2 text-sm font-semibold">
        <span data-testid="day-label">{label}</span>
        {/* The native picker sits over the label, so tapping the date opens it on every device. */}
        <input
          type="date"
          aria-label={label}
          value={date}
          max={today}
          disabled={disabled}
          onChange={(event) => choose(event.target.value)}
          className="absolute inset-0 cursor-pointer opacity-0"
        />
      </label>
      <button
        type="button"
        className={button}
        aria-label={t('time.nextDay')}
        disabled={disabled || atToday}
        onClick={() => choose(shiftDay(date, 1))}
      >
        <ChevronRight className="size-5" aria-hidden="true" />
      </button>
    </div>
  );
}
