import { Eye, EyeOff } from 'lucide-react';
import { type ReactNode, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Field, TextInput, type TextInputProps } from '@/components/ui/inputs';

type PasswordRowProps = Omit<TextInputProps, 'id' | 'name' | 'type'> & {
  label: ReactNode;
  hint?: ReactNode;
  error?: string;
  /** Offers "Show password"; the registration form has none. */
  revealable?: boolean;
};

/** The password of the sign-in, registration and invitation forms. */
export function PasswordRow({
  revealable = true,
  label,
  hint,
  error,
  invalid = false,
  'aria-describedby': alsoDescribedBy,
  ...input
}: PasswordRowProps) {
  const { t } = useTranslation('auth');
  const [shown, setShown] = useState(false);
  return (
    <Field label={label} hint={hint} error={error}>
      {({ id, describedBy, invalid: hasError }) => (
        <div className="relative">
          <TextInput
            id={id}
            name="password"
            type={shown ? 'text' : 'password'}
            invalid={hasError || invalid}
            aria-describedby={[describedBy, alsoDescribedBy].filter(Boolean).join(' ') || undefined}
            className={revealable ? 'pr-12' : undefined}
            {...input}
          />
          {revealable && (
            <button
              type="button"
              onClick={() => setShown((value) => !value)}
              aria-label={shown ? t('login.hidePassword') : t('login.showPassword')}
              aria-pressed={shown}
              className="absolute inset-y-0 right-0 flex w-11 items-center justify-center text-slate-500 hover:text-slate-700 dark:hover:text-slate-200"
            >
              {shown ? <EyeOff className="size-5" /> : <Eye className="size-5" />}
            </button>
          )}
        </div>
      )}
    </Field>
  );
}
