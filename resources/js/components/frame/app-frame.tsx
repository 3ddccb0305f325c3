import { Link, usePage } from '@inertiajs/react';
import {
  ChartColumn,
  ChefHat,
  Ellipsis,
  Lock,
  LogOut,
  type LucideIcon,
  Moon,
  PanelLeftClose,
  PanelLeftOpen,
  ReceiptText,
  Settings,
  ShoppingCart,
  Sun,
  Users,
  UtensilsCrossed,
} from 'lucide-react';
import { type ReactNode, useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { ConnectionIndicator } from '@/components/frame/connection-indicator';
import { LogoMark } from '@/components/frame/logo';
import { OutletBadge } from '@/components/frame/outlet-badge';
import { useThemeSync } from '@/components/frame/use-theme-sync';
import { UserMenu } from '@/components/frame/user-menu';
import { Avatar } from '@/components/ui/avatar';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { SegmentedControl } from '@/components/ui/inputs';
import { cn } from '@/lib/cn';
import { toLanguage } from '@/lib/i18n';
import { useMediaQuery } from '@/lib/media';
import {
  isCurrent,
  type NavEntry,
  type NavKey,
  showsNavigation,
  visibleEntries,
} from '@/lib/navigation';
import { useSharedProps } from '@/lib/page-props';
import { useFullscreen } from '@/lib/screen';
import { chooseLanguage, signOut } from '@/lib/shell-actions';
import { readStorage, storageKeys, writeStorage } from '@/lib/storage';
import { chooseTheme, type Theme, useTheme } from '@/lib/theme';

type Props = { children?: ReactNode };

const icons: Record<NavKey, LucideIcon> = {
  pos: ShoppingCart,
  orders: ReceiptText,
  kitchen: ChefHat,
  menu: UtensilsCrossed,
  reports: ChartColumn,
  staff: Users,
  settings: Settings,
};

function storedSidebarExpanded(): boolean {
  return readStorage(storageKeys.sidebar) === 'expanded';
}

/** The frame of the work screens: side bar on wide screens, bottom bar on narrow ones. */
export default function AppFrame({ children }: Props) {
  const { url } = usePage();
  const { auth, outlet } = useSharedProps();
  const fullscreen = useFullscreen();
  const entries = visibleEntries(auth?.permissions, outlet);
  const withNavigation = showsNavigation(entries, fullscreen);
  useThemeSync(url);

  return (
    <div className="min-h-dvh md:flex">
      {withNavigation && <SideBar entries={entries} url={url} />}
      <main className={cn('min-h-dvh min-w-0 flex-1', withNavigation && 'pb-20 md:pb-0')}>
        {children}
      </main>
      {withNavigation && <BottomBar entries={entries} url={url} />}
      <ConnectionIndicator />
    </div>
  );
}

type TooltipPlace = { left: number; top: number };

/**
 * The label of a collapsed entry, drawn in a layer of its own: inside the side bar's scrolling
 * column it would be cut off at the column's edge.
 */
function SideTooltip({ label, place }: { label: string; place: TooltipPlace | null }) {
  if (!place || typeof document === 'undefined') return null;
  return createPortal(
    <span
      aria-hidden="true"
      data-testid="nav-tooltip"
      style={{ left: place.left, top: place.top }}
      className="pointer-events-none fixed z-[70] -translate-y-1/2 rounded-lg bg-slate-900 px-2.5 py-1 text-xs whitespace-nowrap text-white shadow-lg dark:bg-slate-700"
    >
      {label}
    </span>,
    document.body,
  );
}

function NavLink({
  entry,
  url,
  collapsed,
  onNavigate,
}: {
  entry: NavEntry;
  url: string;
  collapsed: boolean;
  onNavigate?: () => void;
}) {
  const { t } = useTranslation();
  const Icon = icons[entry.key];
  const current = isCurrent(url, entry.href);
  const label = t(`nav.${entry.key}`);
  const link = useRef<HTMLAnchorElement>(null);
  const [tooltip, setTooltip] = useState<TooltipPlace | null>(null);
  const showTooltip = () => {
    const box = link.current?.getBoundingClientRect();
    if (collapsed && box) setTooltip({ left: box.right + 12, top: box.top + box.height / 2 });
  };
  const hideTooltip = () => setTooltip(null);
  return (
    <Link
      ref={link}
      href={entry.href}
      onClick={() => {
        hideTooltip();
        onNavigate?.();
      }}
      onMouseEnter={showTooltip}
      onMouseLeave={hideTooltip}
      onFocus={showTooltip}
      onBlur={hideTooltip}
      aria-current={current ? 'page' : undefined}
      data-nav={entry.key}
      className={cn(
        'group relative flex h-11 items-center gap-3 rounded-xl px-3 text-sm font-medium transition-colors',
        current
          ? 'bg-brand-50 text-brand-700 dark:bg-brand-500/15 dark:text-brand-100'
          : 'text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800',
      )}
    >
      <Icon className="size-5 shrink-0" aria-hidden="true" />
      {collapsed ? (
        <>
          <span className="sr-only">{label}</span>
          <SideTooltip label={label} place={tooltip} />
        </>
      ) : (
        <span className="truncate">{label}</span>
      )}
    </Link>
  );
}

function SideBar({ entries, url }: { entries: NavEntry[]; url: string }) {
  const { t } = useTranslation();
  const wide = useMediaQuery('(min-width: 1280px)');
  const [kept, setKept] = useState(storedSidebarExpanded);
  // The overlay belongs to the address it was opened on, so navigating closes it.
  const [overlayUrl, setOverlayUrl] = useState<string | null>(null);
  const overlay = !wide && overlayUrl === url;
  const setOverlay = (open: boolean | ((open: boolean) => boolean)) => {
    const next = typeof open === 'function' ? open(overlay) : open;
    setOverlayUrl(next ? url : null);
  };
  const theme = useTheme();

  useEffect(() => {
    if (!overlay) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOverlayUrl(null);
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  });

  const expanded = wide ? kept : overlay;
  const toggle = () => {
    if (wide) {
      const next = !kept;
      setKept(next);
      writeStorage(storageKeys.sidebar, next ? 'expanded' : 'collapsed');
    } else {
      setOverlay((value) => !value);
    }
  };
  const deviceDark = useMediaQuery('(prefers-color-scheme: dark)');
  const dark = theme === 'dark' || (theme === 'system' && deviceDark);

  return (
    <>
      {/* Holds the collapsed width in the layout while the bar floats over the screen. */}
      <div
        className={cn('hidden shrink-0 md:block print:hidden', wide && kept ? 'w-60' : 'w-[76px]')}
      />
      {overlay && !wide && (
        <div
          data-testid="sidebar-backdrop"
          className="fixed inset-0 z-30 hidden bg-slate-950/40 md:block"
          onClick={() => setOverlay(false)}
        />
      )}
      <nav
        aria-label={t('nav.main')}
        data-testid="sidebar"
        data-expanded={expanded}
        className={cn(
          'fixed inset-y-0 left-0 z-40 hidden flex-col gap-2 border-r border-slate-200 bg-white p-3 md:flex print:hidden',
          'dark:border-slate-800 dark:bg-slate-900',
          expanded ? 'w-60' : 'w-[76px]',
          overlay && !wide && 'shadow-2xl',
        )}
      >
        <div className="flex h-11 items-center gap-2.5 px-1.5">
          <LogoMark />
          {expanded && <span className="text-lg font-extrabold tracking-tight">Bilumo</span>}
        </div>
        <OutletBadge compact={!expanded} />
        <div className="mt-2 flex flex-1 flex-col gap-1 overflow-y-auto">
          {entries.map((entry) => (
            <NavLink key={entry.key} entry={entry} url={url} collapsed={!expanded} />
          ))}
        </div>
        <button
          type="button"
          onClick={() => chooseTheme(dark ? 'light' : 'dark')}
          data-testid="dark-mode-toggle"
          aria-pressed={dark}
          className="flex h-11 items-center gap-3 rounded-xl px-3 text-sm text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800"
          title={!expanded ? t(dark ? 'nav.lightMode' : 'nav.darkMode') : undefined}
        >
          {dark ? <Sun className="size-5 shrink-0" /> : <Moon className="size-5 shrink-0" />}
          {expanded ? (
            <span>{t(dark ? 'nav.lightMode' : 'nav.darkMode')}</span>
          ) : (
            <span className="sr-only">{t(dark ? 'nav.lightMode' : 'nav.darkMode')}</span>
          )}
        </button>
        <button
          type="button"
          onClick={toggle}
          data-testid="sidebar-toggle"
          aria-expanded={expanded}
          className="flex h-11 items-center gap-3 rounded-xl px-3 text-sm text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800"
          title={!expanded ? t('nav.expand') : undefined}
        >
          {expanded ? (
            <PanelLeftClose className="size-5 shrink-0" />
          ) : (
            <PanelLeftOpen className="size-5 shrink-0" />
          )}
          {expanded ? (
            <span>{t('nav.collapse')}</span>
          ) : (
            <span className="sr-only">{t('nav.expand')}</span>
          )}
        </button>
        <UserMenu compact={!expanded} />
      </nav>
    </>
  );
}

function BottomBar({ entries, url }: { entries: NavEntry[]; url: string }) {
  const { t } = useTranslation();
  // Like the overlay: the sheet closes when the address changes.
  const [moreUrl, setMoreUrl] = useState<string | null>(null);
  const more = moreUrl === url;
  const setMore = (open: boolean) => setMoreUrl(open ? url : null);
  const first = entries.slice(0, 4);
  const rest = entries.slice(4);

  const cell =
    'flex flex-1 flex-col items-center justify-center gap-0.5 rounded-xl py-1.5 text-[11px] font-medium';
  return (
    <>
      <nav
        aria-label={t('nav.main')}
        data-testid="bottombar"
        className="fixed inset-x-0 bottom-0 z-30 flex gap-1 border-t border-slate-200 bg-white px-2 pt-1.5 pb-[max(0.375rem,env(safe-area-inset-bottom))] md:hidden print:hidden dark:border-slate-800 dark:bg-slate-900"
      >
        {first.map((entry) => {
          const Icon = icons[entry.key];
          const current = isCurrent(url, entry.href);
          return (
            <Link
              key={entry.key}
              href={entry.href}
              data-nav={entry.key}
              aria-current={current ? 'page' : undefined}
              className={cn(
                cell,
                current
                  ? 'text-brand-600 dark:text-brand-100'
                  : 'text-slate-500 dark:text-slate-400',
              )}
            >
              <Icon className="size-5" aria-hidden="true" />
              {t(`nav.${entry.key}`)}
            </Link>
          );
        })}
        <button
          type="button"
          onClick={() => setMore(true)}
          data-testid="more"
          className={cn(cell, 'text-slate-500 dark:text-slate-400')}
        >
          <Ellipsis className="size-5" aria-hidden="true" />
          {t('nav.more')}
        </button>
      </nav>
      <MoreSheet open={more} onClose={() => setMore(false)} entries={rest} url={url} />
    </>
  );
}

function MoreSheet({
  open,
  onClose,
  entries,
  url,
}: {
  open: boolean;
  onClose: () => void;
  entries: NavEntry[];
  url: string;
}) {
  const { t } = useTranslation();
  const { auth, device, locale } = useSharedProps();
  const theme = useTheme();
  const user = auth?.user;
  return (
    <Dialog
      open={open}
      onClose={onClose}
      title={
        user ? (
          <span className="flex items-center gap-3">
            <Avatar name={user.name} />
            <span className="min-w-0">
              <span className="block truncate">{user.name}</span>
              <span className="block text-sm font-normal text-slate-500">
                {t(`roles.${user.role}`)}
              </span>
            </span>
          </span>
        ) : (
          t('nav.more')
        )
      }
    >
      <div className="flex flex-col gap-4 pb-2">
        <OutletBadge onSwitched={onClose} />
        {entries.length > 0 && (
          <div className="flex flex-col gap-1">
            {entries.map((entry) => (
              <NavLink
                key={entry.key}
                entry={entry}
                url={url}
                collapsed={false}
                onNavigate={onClose}
              />
            ))}
          </div>
        )}
        <div className="flex flex-col gap-2">
          <span className="text-sm font-medium">{t('user.language')}</span>
          <SegmentedControl
            label={t('user.language')}
            value={toLanguage(locale)}
            options={(['id', 'en'] as const).map((value) => ({
              value,
              label: t(`languages.${value}`),
            }))}
            onChange={(value) => {
              if (value !== toLanguage(locale)) chooseLanguage(value);
            }}
          />
        </div>
        <div className="flex flex-col gap-2">
          <span className="text-sm font-medium">{t('user.theme')}</span>
          <SegmentedControl<Theme>
            label={t('user.theme')}
            value={theme}
            options={(['light', 'dark', 'system'] as const).map((value) => ({
              value,
              label: t(`themes.${value}`),
            }))}
            onChange={chooseTheme}
          />
        </div>
        <Button variant="outline" className="text-red-600 dark:text-red-400" onClick={signOut}>
          {device ? <Lock className="size-4" /> : <LogOut className="size-4" />}
          {device ? t('user.lock') : t('user.signOut')}
        </Button>
      </div>
    </Dialog>
  );
}
