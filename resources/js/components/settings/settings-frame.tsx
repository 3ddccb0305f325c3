import { Head, Link, usePage } from '@inertiajs/react';
import { type ReactNode, useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { PageHeader } from '@/components/ui/card';
import { isCurrentSection, visibleSections } from '@/components/settings/sections';
import { cn } from '@/lib/cn';
import { useSharedProps } from '@/lib/page-props';

/** The frame of every settings section: the header and the list of sections. */
export function SettingsFrame({ title, children }: { title: string; children: ReactNode }) {
  const { t } = useTranslation('settings');
  const { auth, desktop } = useSharedProps();
  const { url } = usePage();
  const sections = visibleSections(auth?.permissions, desktop);
  const nav = useRef<HTMLElement>(null);
  // On a phone the sections are one scrolling row; bring the current one into view.
  useEffect(() => {
    const list = nav.current;
    const current = list?.querySelector<HTMLElement>('[aria-current="page"]');
    if (!list || !current || list.scrollWidth <= list.clientWidth) return;
    list.scrollLeft = current.offsetLeft - list.offsetLeft - 16;
  }, [url]);
  return (
    <div className="mx-auto w-full max-w-6xl px-4 py-6 sm:px-8">
      <Head title={title} />
      <PageHeader title={t('title')} description={t('subtitle')} />
      <div
        className={cn(sections.length > 1 && 'lg:grid lg:grid-cols-[15rem_minmax(0,1fr)] lg:gap-8')}
      >
        {sections.length > 1 && (
          <nav
            ref={nav}
            aria-label={t('sectionsLabel')}
            className="-mx-4 mb-5 flex gap-2 overflow-x-auto px-4 pb-1 lg:mx-0 lg:mb-0 lg:flex-col lg:gap-1 lg:overflow-visible lg:px-0"
          >
            {sections.map((section) => {
              const current = isCurrentSection(url, section);
              return (
                <Link
                  key={section.key}
                  href={section.href}
                  data-section={section.key}
                  aria-current={current ? 'page' : undefined}
                  className={cn(
                    'shrink-0 rounded-xl px-3.5 py-2 text-sm transition-colors lg:py-2.5',
                    current
                      ? 'bg-brand-600 text-white lg:bg-brand-50 lg:text-brand-700 dark:lg:bg-brand-500/15 dark:lg:text-brand-100'
                      : 'bg-slate-100 text-slate-700 hover:bg-slate-200 lg:bg-transparent dark:bg-slate-800 dark:text-slate-200 lg:dark:bg-transparent dark:hover:bg-slate-800',
                  )}
                >
                  <span className="block font-semibold whitespace-nowrap">
                    {t(`sections.${section.key}.label`)}
                  </span>
                  <span
                    className={cn(
                      'hidden text-xs lg:block',
                      current
                        ? 'text-brand-700 dark:text-brand-100/80'
                        : 'text-slate-500 dark:text-slate-400',
                    )}
                  >
                    {t(`sections.${section.key}.description`)}
                  </span>
                </Link>
              );
            })}
          </nav>
        )}
        <div className="min-w-0">{children}</div>
      </div>
    </div>
  );
}
