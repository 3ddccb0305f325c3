import { CalendarDays, ChevronLeft, ChevronRight } from 'lucide-react';
import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { dayName, shiftDay } from '@/components/orders/order-rules';
import type { DateFormatters } from '@/lib/format';

const stepButton =
  'flex size-10 items-center justify-center rounded-xl text-slate-700 hover:bg-slate-100 disabled:cursor-not-allowed disabled:opacity-40 dark:text-slate-200 dark:hover:bg-slate-800';

export function DayNavigator({
  date,
  today,
  dates,
  onChange,
}: {
  date: string;
  today: string;
  dates: DateFormatters;
  onChange: (day: string) => void;
}) {
  const { t } = useTranslation('orders');
  const picker = useRef<HTMLInputElement>(null);
  const name = dayName(date, today);
  const label = name ? t(`common:time.${name}`) : dates.businessDate(date);
  // Days compare as text: "YYYY-MM-DD" sorts like the calendar.
  const atToday = date >= today;

  const openPicker = () => {
    const input = picker.current;
    if (!input) return;
    try {
      input.showPicker();
    } catch {
      input.focus();
    }
  };

  return (
    <div
      role="group"
      aria-label={t('day.label')}
      className="flex items-center gap-1 rounded-2xl border border-slate-200 bg-white p-1 dark:border-slate-800 dark:bg-slate-900"
    >
      <button
        type="button"
        className={stepButton}
        onClick={() => onChange(shiftDay(date, -1))}
        aria-label={t('common:time.previousDay')}
        title={t('common:time.previousDay')}
      >
        <ChevronLeft className="size-5" />
      </button>
      <div className="relative flex min-w-0 flex-1 justify-center">
        <button
          type="button"
          onClick={openPicker}
          className="flex h-10 min-w-0 items-center justify-center gap-2 rounded-xl px-3 text-sm font-semibold hover:bg-slate-100 dark:hover:bg-slate-800"
        >
          <CalendarDays className="size-4 shrink-0 text-slate-500" aria-hidden="true" />
          <span data-testid="day-label" className="truncate">
            {label}
          </span>
        </button>
        <input
          ref={picker}
          type="date"
          aria-label={t('day.pick')}
          data-testid="day-picker"
          value={date}
          max={today}
          required
          onChange={(event) => {
            const day = event.target.value;
            // Typed digits can still name a later day; the screen never shows one.
            if (day && day <= today && day !== date) onChange(day);
          }}
          className="sr-only bottom-0 left-1/2"
        />
      </div>
      <button
        type="button"
        className={stepButton}
        onClick={() => onChange(shiftDay(date, 1))}
        disabled={atToday}
        aria-label={t('common:time.nextDay')}
        title={t('common:time.nextDay')}
      >
        <ChevronRight className="size-5" />
      </button>
    </div>
  );
}
