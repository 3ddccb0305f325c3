import { Eye, EyeOff } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { TextRow, type TextRowProps } from '@/components/ui/form-row';

/** The password of the sign-in, registration and invitation forms. */
export function PasswordRow({
  revealable = true,
  ...row
}: Omit<TextRowProps, 'name' | 'type' | 'trailing'> & {
  /** Offers "Show password"; the registration form has none. */
  revealable?: boolean;
}) {
  const { t } = useTranslation('auth');
  const [shown, setShown] = useState(false);
  return (
    <TextRow
      name="password"
      type={revealable && shown ? 'text' : 'password'}
      trailing={
        revealable && (
          <button
            type="button"
            onClick={() => setShown((value) => !value)}
            aria-label={shown ? t('login.hidePassword') : t('login.showPassword')}
            aria-pressed={shown}
            className="flex size-full items-center justify-center text-slate-500 hover:text-slate-700 dark:hover:text-slate-200"
          >
            {shown ? <EyeOff className="size-5" /> : <Eye className="size-5" />}
          </button>
        )
      }
      {...row}
    />
  );
}
