import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Field, SegmentedControl, TextInput, type TextInputProps } from '@/components/ui/inputs';
import { cn } from '@/lib/cn';

export type TextRowProps = Omit<TextInputProps, 'id'> & {
  label: ReactNode;
  hint?: ReactNode;
  /** The already translated error text; an empty one shows nothing. */
  error?: string;
  /** A small button inside the input's right end (show a password, ...). */
  trailing?: ReactNode;
};

/**
 * A labelled text input with its hint and error below, wired for assistive technology. `invalid`
 * marks the input without a text of its own (an error shown elsewhere on the form).
 */
export function TextRow({
  label,
  hint,
  error,
  trailing,
  invalid = false,
  className,
  'aria-describedby': alsoDescribedBy,
  ...input
}: TextRowProps) {
  return (
    <Field label={label} hint={hint} error={error}>
      {({ id, describedBy, invalid: hasError }) => {
        const field = (
          <TextInput
            id={id}
            invalid={hasError || invalid}
            aria-describedby={[describedBy, alsoDescribedBy].filter(Boolean).join(' ') || undefined}
            className={trailing ? cn('pr-12', className) : className}
            {...input}
          />
        );
        if (!trailing) return field;
        return (
          <div className="relative">
            {field}
            <div className="absolute inset-y-0 right-0 flex w-11 items-center justify-center">
              {trailing}
            </div>
          </div>
        );
      }}
    </Field>
  );
}

export const PHONE_MAX = 30;

/** A phone number: the phone keypad on touch screens and a local number as the example. */
export function PhoneRow(props: Omit<TextRowProps, 'type' | 'inputMode'>) {
  return (
    <TextRow
      type="tel"
      inputMode="tel"
      maxLength={PHONE_MAX}
      placeholder="0812-3456-7890"
      {...props}
    />
  );
}

/** A label over a control that is not a text input (a segmented choice), with hint and error. */
export function ControlRow({
  label,
  hint,
  error,
  children,
}: {
  label: ReactNode;
  hint?: ReactNode;
  error?: string;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-1.5">
      <span className="text-sm font-medium text-slate-700 dark:text-slate-200">{label}</span>
      <div>{children}</div>
      {hint && <p className="text-xs text-slate-500 dark:text-slate-400">{hint}</p>}
      {error && <p className="text-sm text-red-600 dark:text-red-400">{error}</p>}
    </div>
  );
}

export type Language = 'id' | 'en';

/** A choice between the two languages of the app, under a label. */
export function LanguageRow({
  label,
  hint,
  error,
  value,
  onChange,
}: {
  label: string;
  hint?: ReactNode;
  error?: string;
  value: Language;
  onChange: (value: Language) => void;
}) {
  const { t } = useTranslation();
  return (
    <ControlRow label={label} hint={hint} error={error}>
      <SegmentedControl
        label={label}
        value={value}
        onChange={onChange}
        options={[
          { value: 'id', label: t('languages.id') },
          { value: 'en', label: t('languages.en') },
        ]}
      />
    </ControlRow>
  );
}
