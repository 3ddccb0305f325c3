import { Link, useForm } from '@inertiajs/react';
import { KeyRound } from 'lucide-react';
import { type FormEvent, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PasswordRow } from '@/components/auth/password-row';
import { PinSignIn, type Terminal } from '@/components/auth/pin-sign-in';
import { AuthFrame } from '@/components/frame/auth-frame';
import { Button } from '@/components/ui/button';
import { TextRow } from '@/components/ui/form-row';
import { translateError } from '@/lib/i18n';
import { retryWhenExpired } from '@/lib/requests';

type Props = {
  /** This browser as a paired shared terminal, with the staff who may sign in here by PIN. */
  terminal: Terminal | null;
};

export default function Login({ terminal }: Props) {
  const { t } = useTranslation('auth');
  const [mode, setMode] = useState<'pin' | 'email'>(terminal ? 'pin' : 'email');
  return (
    <AuthFrame title={t('login.pageTitle')}>
      {terminal && mode === 'pin' ? (
        <PinSignIn terminal={terminal} onUseEmail={() => setMode('email')} />
      ) : (
        <EmailForm onUsePin={terminal ? () => setMode('pin') : undefined} />
      )}
      <p className="mt-8 text-center text-sm text-slate-600 [@media(max-height:56rem)]:mt-6 dark:text-slate-400">
        {t('login.noAccount')}{' '}
        <Link
          href="/register"
          className="font-semibold text-brand-600 hover:underline dark:text-brand-100"
        >
          {t('login.register')}
        </Link>
      </p>
    </AuthFrame>
  );
}

export function EmailForm({ onUsePin }: { onUsePin?: () => void } = {}) {
  const { t } = useTranslation('auth');
  const form = useForm({ email: '', password: '', remember: true });
  const ready = form.data.email.trim() !== '' && form.data.password !== '';
  // One line for the whole form: which of the two was wrong is not told apart.
  const error = translateError(form.errors.email || form.errors.password);

  // Signing in is safe to repeat, so a refusal for an expired session is retried once. The
  // password goes only after the server answered: without a connection nothing was tried.
  const send = (retried = false) =>
    form.post('/login', {
      onHttpException: retryWhenExpired(() => send(true), retried),
      onError: () => form.reset('password'),
    });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!ready || form.processing) return;
    send();
  };

  return (
    <form onSubmit={submit} noValidate className="flex flex-col gap-5">
      <div>
        <h1 className="text-2xl font-bold tracking-tight">{t('login.title')}</h1>
        <p className="mt-1 text-slate-600 dark:text-slate-400">{t('login.subtitle')}</p>
      </div>
      <TextRow
        label={t('login.email')}
        name="email"
        type="email"
        autoComplete="username"
        inputMode="email"
        placeholder={t('login.emailPlaceholder')}
        value={form.data.email}
        onChange={(event) => form.setData('email', event.target.value)}
        invalid={error !== ''}
        aria-describedby={error ? 'login-error' : undefined}
        autoFocus
      />
      <PasswordRow
        label={t('login.password')}
        autoComplete="current-password"
        value={form.data.password}
        onChange={(event) => form.setData('password', event.target.value)}
        invalid={error !== ''}
        aria-describedby={error ? 'login-error' : undefined}
      />
      <Button type="submit" size="lg" disabled={!ready} loading={form.processing}>
        {form.processing ? t('login.submitting') : t('login.submit')}
      </Button>
      {error && (
        <p
          id="login-error"
          role="alert"
          data-testid="login-error"
          className="text-sm text-red-600 dark:text-red-400"
        >
          {error}
        </p>
      )}
      {onUsePin && (
        <Button variant="ghost" onClick={onUsePin} className="self-center">
          <KeyRound className="size-4" aria-hidden="true" />
          {t('login.withPin')}
        </Button>
      )}
    </form>
  );
}
