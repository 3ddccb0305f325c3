import { Link, useForm } from '@inertiajs/react';
import type { FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { PasswordRow } from '@/components/auth/password-row';
import { AuthFrame } from '@/components/frame/auth-frame';
import { Button } from '@/components/ui/button';
import { TextRow } from '@/components/ui/form-row';
import { translateError } from '@/lib/i18n';

type Fields = { business_name: string; name: string; email: string; password: string };

export default function Register() {
  const { t } = useTranslation('auth');
  const form = useForm<Fields>({ business_name: '', name: '', email: '', password: '' });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (form.processing) return;
    // The password goes once the server answered; without a connection nothing was tried.
    form.post('/register', { onError: () => form.reset('password') });
  };

  const text = (field: keyof Fields) => ({
    value: form.data[field],
    onChange: (event: { target: { value: string } }) => {
      form.setData(field, event.target.value);
      if (form.errors[field]) form.clearErrors(field);
    },
  });

  return (
    <AuthFrame title={t('register.pageTitle')}>
      <form onSubmit={submit} noValidate className="flex flex-col gap-5">
        <div>
          <h1 className="text-2xl font-bold tracking-tight">{t('register.title')}</h1>
          <p className="mt-1 text-slate-600 dark:text-slate-400">{t('register.subtitle')}</p>
        </div>
        <TextRow
          label={t('register.businessName')}
          error={translateError(form.errors.business_name)}
          name="business_name"
          autoComplete="organization"
          placeholder={t('register.businessNamePlaceholder')}
          autoFocus
          {...text('business_name')}
        />
        <TextRow
          label={t('register.name')}
          error={translateError(form.errors.name)}
          name="name"
          autoComplete="name"
          placeholder={t('register.namePlaceholder')}
          {...text('name')}
        />
        <TextRow
          label={t('register.email')}
          error={translateError(form.errors.email)}
          name="email"
          type="email"
          inputMode="email"
          autoComplete="email"
          placeholder={t('register.emailPlaceholder')}
          {...text('email')}
        />
        <PasswordRow
          label={t('register.password')}
          hint={t('register.passwordHint')}
          error={translateError(form.errors.password)}
          revealable={false}
          autoComplete="new-password"
          {...text('password')}
        />
        <Button type="submit" size="lg" loading={form.processing}>
          {form.processing ? t('register.submitting') : t('register.submit')}
        </Button>
      </form>
      <p className="mt-8 text-center text-sm text-slate-600 dark:text-slate-400">
        {t('register.haveAccount')}{' '}
        <Link
          href="/login"
          className="font-semibold text-brand-600 hover:underline dark:text-brand-100"
        >
          {t('register.signIn')}
        </Link>
      </p>
    </AuthFrame>
  );
}
