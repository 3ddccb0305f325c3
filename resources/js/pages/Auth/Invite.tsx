import { Link, useForm, usePage } from '@inertiajs/react';
import { LinkIcon } from 'lucide-react';
import type { FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { PasswordRow } from '@/components/auth/password-row';
import { AuthFrame } from '@/components/frame/auth-frame';
import { Button } from '@/components/ui/button';
import { TextRow } from '@/components/ui/form-row';
import { translateError } from '@/lib/i18n';
import { retryWhenExpired } from '@/lib/requests';

type Props = {
  /** Null when the link has expired, was used, or was replaced by a newer one. */
  invitation: { name: string; business: string; email: string | null } | null;
};

type Fields = { email: string; password: string };

export default function Invite({ invitation }: Props) {
  const { t } = useTranslation('auth');
  return (
    <AuthFrame title={t('invite.pageTitle')}>
      {invitation ? <InviteForm invitation={invitation} /> : <InvalidInvite />}
    </AuthFrame>
  );
}

function InviteForm({ invitation }: { invitation: NonNullable<Props['invitation']> }) {
  const { t } = useTranslation('auth');
  // The signed link is the page's own address, query included.
  const { url } = usePage();
  const form = useForm<Fields>({ email: invitation.email ?? '', password: '' });
  const ready = form.data.email.trim() !== '' && form.data.password !== '';

  const send = (retried = false) =>
    form.post(url, {
      onHttpException: retryWhenExpired(() => send(true), retried),
      onError: () => form.reset('password'),
    });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!ready || form.processing) return;
    send();
  };

  const edit = (field: keyof Fields) => (event: { target: { value: string } }) => {
    form.setData(field, event.target.value);
    if (form.errors[field]) form.clearErrors(field);
  };

  return (
    <>
      <form onSubmit={submit} noValidate className="flex flex-col gap-5">
        <div>
          <h1 className="text-2xl font-bold tracking-tight">
            {t('invite.title', { name: invitation.name, business: invitation.business })}
          </h1>
          <p className="mt-1 text-slate-600 dark:text-slate-400">{t('invite.subtitle')}</p>
        </div>
        <TextRow
          label={t('invite.email')}
          hint={t('invite.emailHint')}
          error={translateError(form.errors.email)}
          name="email"
          type="email"
          inputMode="email"
          autoComplete="email"
          value={form.data.email}
          onChange={edit('email')}
          autoFocus={!invitation.email}
        />
        <PasswordRow
          label={t('invite.password')}
          hint={t('invite.passwordHint')}
          error={translateError(form.errors.password)}
          autoComplete="new-password"
          value={form.data.password}
          onChange={edit('password')}
          autoFocus={Boolean(invitation.email)}
        />
        <Button type="submit" size="lg" disabled={!ready} loading={form.processing}>
          {form.processing ? t('invite.submitting') : t('invite.submit')}
        </Button>
      </form>
      <p className="mt-8 text-center text-sm text-slate-600 dark:text-slate-400">
        {t('invite.haveAccess')}{' '}
        <Link
          href="/login"
          className="font-semibold text-brand-600 hover:underline dark:text-brand-100"
        >
          {t('invite.signIn')}
        </Link>
      </p>
    </>
  );
}

function InvalidInvite() {
  const { t } = useTranslation('auth');
  return (
    <div className="flex flex-col items-center gap-4 text-center">
      <span className="flex size-14 items-center justify-center rounded-2xl bg-amber-100 text-amber-800 dark:bg-amber-500/20 dark:text-amber-200">
        <LinkIcon className="size-7" aria-hidden="true" />
      </span>
      <h1 className="text-2xl font-bold tracking-tight">{t('invite.invalidTitle')}</h1>
      <p className="text-slate-600 dark:text-slate-400">{t('invite.invalidText')}</p>
      <p className="text-sm text-slate-600 dark:text-slate-400">{t('invite.invalidHelp')}</p>
      <Link
        href="/login"
        className="mt-2 inline-flex h-12 items-center rounded-xl bg-brand-600 px-5 font-semibold text-white hover:bg-brand-700"
      >
        {t('invite.toSignIn')}
      </Link>
    </div>
  );
}
