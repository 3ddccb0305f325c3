import type { InputHTMLAttributes } from 'react';
import { cn } from '@/lib/cn';
import { formatDigits, MONEY_INPUT_MAX, parseMoneyInput } from '@/lib/format';

export type MoneyInputProps = Omit<
  InputHTMLAttributes<HTMLInputElement>,
  'value' | 'onChange' | 'type'
> & {
  value: number | null;
  onChange: (value: number | null) => void;
  invalid?: boolean;
};

/** Reads the typed text as whole rupiah: digits only, capped at the largest accepted amount. */
export function parseMoneyTyping(text: string): number | null {
  const value = parseMoneyInput(text);
  if (value === null) return text.replace(/\D/g, '') === '' ? null : MONEY_INPUT_MAX;
  return Math.min(value, MONEY_INPUT_MAX);
}

export function MoneyInput({
  value,
  onChange,
  invalid = false,
  className,
  ...rest
}: MoneyInputProps) {
  return (
    <div
      className={cn(
        'flex h-11 items-center rounded-xl border bg-white px-3.5 focus-within:border-brand-600 focus-within:ring-2 focus-within:ring-brand-600/20 dark:bg-slate-900',
        invalid ? 'border-red-500' : 'border-slate-300 dark:border-slate-700',
        className,
      )}
    >
      <span className="mr-2 text-sm font-medium text-slate-500">Rp</span>
      <input
        inputMode="numeric"
        autoComplete="off"
        aria-invalid={invalid || undefined}
        className="h-full min-w-0 flex-1 bg-transparent text-base tabular-nums outline-none sm:text-sm"
        value={value === null ? '' : formatDigits(value)}
        onChange={(event) => onChange(parseMoneyTyping(event.target.value))}
        {...rest}
      />
    </div>
  );
}
