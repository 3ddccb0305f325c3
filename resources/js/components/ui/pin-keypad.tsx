import { Delete } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

export type PinKeypadProps = {
  onDigit: (digit: string) => void;
  onBackspace: () => void;
  /** The key left of 0, e.g. "switch person"; an empty cell without it. */
  extraKey?: ReactNode;
  disabled?: boolean;
};

const keyClass =
  'flex h-16 items-center justify-center rounded-2xl bg-white text-2xl font-semibold shadow-sm ring-1 ring-slate-200 active:bg-slate-100 disabled:opacity-50 dark:bg-slate-800 dark:ring-slate-700 dark:active:bg-slate-700';

export function PinKeypad({ onDigit, onBackspace, extraKey, disabled = false }: PinKeypadProps) {
  const { t } = useTranslation();
  return (
    <div className="grid grid-cols-3 gap-3">
      {['1', '2', '3', '4', '5', '6', '7', '8', '9'].map((digit) => (
        <button
          key={digit}
          type="button"
          className={keyClass}
          disabled={disabled}
          onClick={() => onDigit(digit)}
        >
          {digit}
        </button>
      ))}
      <div className="flex items-center justify-center">{extraKey}</div>
      <button type="button" className={keyClass} disabled={disabled} onClick={() => onDigit('0')}>
        0
      </button>
      <button
        type="button"
        className={keyClass}
        disabled={disabled}
        onClick={onBackspace}
        aria-label={t('pin.backspace')}
      >
        <Delete className="size-6" />
      </button>
    </div>
  );
}
