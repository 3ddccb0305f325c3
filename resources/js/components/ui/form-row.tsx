import type { ReactNode } from 'react';
import { Field, TextInput, type TextInputProps } from '@/components/ui/inputs';

export type TextRowProps = Omit<TextInputProps, 'id'> & {
  label: ReactNode;
  hint?: ReactNode;
  /** The already translated error text; an empty one shows nothing. */
  error?: string;
};

/**
 * A labelled text input with its hint and error below, wired for assistive technology. `invalid`
 * marks the input without a text of its own (an error shown elsewhere on the form).
 */
export function TextRow({
  label,
  hint,
  error,
  invalid = false,
  'aria-describedby': alsoDescribedBy,
  ...input
}: TextRowProps) {
  return (
    <Field label={label} hint={hint} error={error}>
      {({ id, describedBy, invalid: hasError }) => (
        <TextInput
          id={id}
          invalid={hasError || invalid}
          aria-describedby={[describedBy, alsoDescribedBy].filter(Boolean).join(' ') || undefined}
          {...input}
        />
      )}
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
