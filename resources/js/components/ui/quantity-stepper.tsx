import { Minus, Plus } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/lib/cn';

export type QuantityStepperProps = {
  value: number;
  onChange: (value: number) => void;
  min?: number;
  max?: number;
  size?: 'sm' | 'md';
  className?: string;
};

export function QuantityStepper({
  value,
  onChange,
  min = 1,
  max = 999,
  size = 'md',
  className,
}: QuantityStepperProps) {
  const { t } = useTranslation();
  const button = cn(
    'flex items-center justify-center rounded-lg bg-slate-100 text-slate-800 hover:bg-slate-200',
    'disabled:cursor-not-allowed disabled:opacity-40 dark:bg-slate-800 dark:text-slate-100',
    size === 'sm' ? 'size-8' : 'size-10',
  );
  return (
    <div className={cn('inline-flex items-center gap-2', className)}>
      <button
        type="button"
        className={button}
        disabled={value <= min}
        onClick={() => onChange(Math.max(min, value - 1))}
        aria-label={t('quantity.decrease')}
      >
        <Minus className="size-4" />
      </button>
      <span className="min-w-8 text-center font-semibold tabular-nums" aria-live="polite">
        {value}
      </span>
      <button
        type="button"
        className={button}
        disabled={value >= max}
        onClick={() => onChange(Math.min(max, value + 1))}
        aria-label={t('quantity.increase')}
      >
        <Plus className="size-4" />
      </button>
    </div>
  );
}
