import { Head, Link } from '@inertiajs/react';
import { useTranslation } from 'react-i18next';
import { LogoMark } from '@/components/frame/logo';
import { useThemeSync } from '@/components/frame/use-theme-sync';
import { i18n } from '@/lib/i18n';

type Props = {
  error: { status: number; message: string };
};

export function errorTitleKey(status: number): string {
  if (status === 403) return 'forbidden.title';
  if (status === 404) return 'notFound.title';
  return 'errorPage.title';
}

/** A 403 carries a code; other statuses carry the reason phrase, which is never shown as such. */
export function errorTextKey(status: number, message: string): string {
  if (/^[A-Z_]+$/.test(message) && i18n.exists(`common:errors.${message}`))
    return `errors.${message}`;
  if (status === 403) return 'errors.FORBIDDEN';
  if (status === 404) return 'errors.NOT_FOUND';
  return 'errors.generic';
}

export default function ErrorPage({ error }: Props) {
  const { t } = useTranslation();
  useThemeSync(typeof window === 'undefined' ? '/' : window.location.pathname);
  const title = t(errorTitleKey(error.status));
  return (
    <main className="flex min-h-dvh flex-col items-center justify-center gap-4 p-6 text-center">
      <Head title={title} />
      <LogoMark className="size-12 text-2xl" />
      <p className="text-6xl font-bold text-brand-600">{error.status}</p>
      <h1 className="text-2xl font-bold">{title}</h1>
      <p className="max-w-md text-slate-600 dark:text-slate-300" data-testid="error-text">
        {t(errorTextKey(error.status, error.message))}
      </p>
      <Link
        href="/home"
        className="mt-2 inline-flex h-11 items-center rounded-xl bg-brand-600 px-5 font-semibold text-white hover:bg-brand-700"
      >
        {t('errorPage.back')}
      </Link>
    </main>
  );
}
