import { Head, Link, usePage } from '@inertiajs/react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { PageHeader } from '@/components/ui/card';
import type { MenuCounts } from '@/components/menu/types';
import { cn } from '@/lib/cn';

type Tab = { key: 'items' | 'categories' | 'modifiers'; href: string; count: keyof MenuCounts };

const tabs: Tab[] = [
  { key: 'items', href: '/menu', count: 'items' },
  { key: 'categories', href: '/menu/categories', count: 'categories' },
  { key: 'modifiers', href: '/menu/modifiers', count: 'modifiers' },
];

/** Items is current only on the list itself; the editor below it is no tab of its own. */
export function currentTab(url: string): Tab['key'] | null {
  const path = url.split(/[?#]/)[0] ?? '';
  if (path === '/menu') return 'items';
  for (const tab of tabs.slice(1)) {
    if (path === tab.href || path.startsWith(`${tab.href}/`)) return tab.key;
  }
  return null;
}

/** Header and tabs shared by the menu screens, with the screen's main action. */
export function MenuFrame({
  title,
  action,
  children,
}: {
  title?: string;
  action?: ReactNode;
  children: ReactNode;
}) {
  const { t } = useTranslation('menu');
  const { url, props } = usePage<{ menuCounts?: MenuCounts }>();
  const counts = props.menuCounts;
  const current = currentTab(url);
  return (
    <div className="mx-auto w-full max-w-5xl px-4 pt-6 pb-10 sm:px-6 lg:px-8">
      <Head title={title ?? t('title')} />
      <PageHeader title={t('title')} description={t('frame.description')} actions={action} />
      <nav
        aria-label={t('frame.tabs.label')}
        className="-mx-4 mb-5 flex gap-1 overflow-x-auto border-b border-slate-200 px-4 sm:mx-0 sm:px-0 dark:border-slate-800"
      >
        {tabs.map((tab) => {
          const active = tab.key === current;
          return (
            <Link
              key={tab.key}
              href={tab.href}
              data-tab={tab.key}
              aria-current={active ? 'page' : undefined}
              className={cn(
                '-mb-px inline-flex items-center gap-2 border-b-2 px-3 py-2.5 text-sm font-semibold whitespace-nowrap',
                active
                  ? 'border-brand-600 text-brand-700 dark:text-brand-100'
                  : 'border-transparent text-slate-600 hover:text-slate-900 dark:text-slate-400 dark:hover:text-slate-100',
              )}
            >
              {t(`frame.tabs.${tab.key}`)}
              {counts && (
                <span
                  className={cn(
                    'rounded-full px-2 py-0.5 text-xs tabular-nums',
                    active
                      ? 'bg-brand-50 text-brand-700 dark:bg-brand-500/20 dark:text-brand-100'
                      : 'bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300',
                  )}
                >
                  {counts[tab.count]}
                </span>
              )}
            </Link>
          );
        })}
      </nav>
      {children}
    </div>
  );
}
