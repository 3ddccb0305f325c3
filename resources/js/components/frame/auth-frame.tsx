import { Head, Link, usePage } from '@inertiajs/react';
import { Check, Languages } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { ConnectionIndicator } from '@/components/frame/connection-indicator';
import { Logo } from '@/components/frame/logo';
import { useThemeSync } from '@/components/frame/use-theme-sync';
import { Menu, MenuItem } from '@/components/ui/menu';
import { toLanguage } from '@/lib/i18n';
import { useSharedProps } from '@/lib/page-props';
import { chooseLanguage } from '@/lib/shell-actions';

/** The frame of the sign-in pages: brand panel on wide screens, header with the language menu. */
export function AuthFrame({ title, children }: { title: string; children: ReactNode }) {
  const { t } = useTranslation('auth');
  const { url } = usePage();
  useThemeSync(url);
  const points = ['channels', 'kitchen', 'receipts'] as const;
  return (
    <div className="flex min-h-dvh">
      <Head title={title} />
      <aside className="hidden w-[44%] max-w-xl flex-col justify-between bg-brand-600 p-10 text-white lg:flex">
        <Logo className="[&>span:first-child]:bg-white [&>span:first-child]:text-brand-600" />
        <div>
          <p className="text-3xl leading-tight font-bold">{t('frame.tagline')}</p>
          <ul className="mt-8 flex flex-col gap-4">
            {points.map((point) => (
              <li key={point} className="flex items-start gap-3 text-brand-50">
                <Check className="mt-0.5 size-5 shrink-0" aria-hidden="true" />
                <span>{t(`frame.points.${point}`)}</span>
              </li>
            ))}
          </ul>
        </div>
        <p className="text-sm text-brand-100">Bilumo</p>
      </aside>
      <div className="flex min-w-0 flex-1 flex-col">
        <header className="flex items-center justify-between px-5 py-4 sm:px-8">
          <Link href="/login" aria-label={t('frame.home')}>
            <Logo />
          </Link>
          <LanguageMenu />
        </header>
        {/* A shared terminal's PIN screen is where a lost Wi-Fi is met first. On a phone the
            header has no room beside the logo, so the mark takes a line of its own below it. */}
        <ConnectionIndicator className="max-sm:static max-sm:flex max-sm:translate-x-0 max-sm:justify-center max-sm:px-5" />
        <main className="flex flex-1 items-start justify-center px-5 pt-6 pb-12 sm:items-center sm:px-8 [@media(max-height:56rem)]:pt-2 [@media(max-height:56rem)]:pb-6">
          <div className="w-full max-w-md">{children}</div>
        </main>
      </div>
    </div>
  );
}

function LanguageMenu() {
  const { t } = useTranslation();
  const { locale } = useSharedProps();
  const language = toLanguage(locale);
  return (
    <Menu
      align="end"
      label={t('auth:frame.language')}
      trigger={({ open, toggle }) => (
        <button
          type="button"
          onClick={toggle}
          aria-haspopup="menu"
          aria-expanded={open}
          data-testid="language-menu"
          className="inline-flex h-10 items-center gap-2 rounded-xl px-3 text-sm font-medium text-slate-700 hover:bg-slate-100 dark:text-slate-200 dark:hover:bg-slate-800"
        >
          <Languages className="size-4" aria-hidden="true" />
          {t(`languages.${language}`)}
        </button>
      )}
    >
      {(close) =>
        (['id', 'en'] as const).map((option) => (
          <MenuItem
            key={option}
            selected={option === language}
            onSelect={() => {
              close();
              if (option !== language) chooseLanguage(option);
            }}
          >
            <span lang={option}>{t(`languages.${option}`)}</span>
          </MenuItem>
        ))
      }
    </Menu>
  );
}
