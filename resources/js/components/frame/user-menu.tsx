import { Lock, LogOut } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Avatar } from '@/components/ui/avatar';
import { Menu, MenuItem, MenuLabel, MenuSeparator } from '@/components/ui/menu';
import { cn } from '@/lib/cn';
import { toLanguage } from '@/lib/i18n';
import { useSharedProps } from '@/lib/page-props';
import { chooseLanguage, signOut } from '@/lib/shell-actions';
import { chooseTheme, type Theme, useTheme } from '@/lib/theme';

const themes: Theme[] = ['light', 'dark', 'system'];

export function UserMenu({
  compact = false,
  side = 'top',
  align = 'start',
}: {
  compact?: boolean;
  side?: 'top' | 'bottom';
  align?: 'start' | 'end';
}) {
  const { t } = useTranslation();
  const { auth, business, device, locale } = useSharedProps();
  const theme = useTheme();
  const user = auth?.user;
  if (!user) return null;
  const language = toLanguage(locale);
  return (
    <Menu
      side={side}
      align={align}
      label={t('user.menu')}
      trigger={({ open, toggle }) => (
        <button
          type="button"
          onClick={toggle}
          aria-haspopup="menu"
          aria-expanded={open}
          aria-label={t('user.menu')}
          data-testid="user-menu"
          className={cn(
            'flex w-full items-center gap-2.5 rounded-xl p-1.5 text-left hover:bg-slate-100 dark:hover:bg-slate-800',
          )}
        >
          <Avatar name={user.name} size="sm" />
          {!compact && (
            <span className="min-w-0 flex-1">
              <span className="block truncate text-sm font-semibold">{user.name}</span>
              <span className="block truncate text-xs text-slate-500 dark:text-slate-400">
                {t(`roles.${user.role}`)}
              </span>
            </span>
          )}
        </button>
      )}
    >
      {(close) => (
        <>
          <div className="flex items-center gap-3 px-3 py-2">
            <Avatar name={user.name} />
            <div className="min-w-0">
              <p className="truncate font-semibold">{user.name}</p>
              <p className="truncate text-xs text-slate-500 dark:text-slate-400">
                {t(`roles.${user.role}`)} · {business?.name}
              </p>
            </div>
          </div>
          <MenuSeparator />
          <MenuLabel>{t('user.language')}</MenuLabel>
          {(['id', 'en'] as const).map((option) => (
            <MenuItem
              key={option}
              selected={language === option}
              onSelect={() => {
                close();
                if (option !== language) chooseLanguage(option);
              }}
            >
              <span lang={option}>{t(`languages.${option}`)}</span>
            </MenuItem>
          ))}
          <MenuSeparator />
          <MenuLabel>{t('user.theme')}</MenuLabel>
          {themes.map((option) => (
            <MenuItem
              key={option}
              selected={theme === option}
              onSelect={() => {
                close();
                chooseTheme(option);
              }}
            >
              {t(`themes.${option}`)}
            </MenuItem>
          ))}
          <MenuSeparator />
          <MenuItem
            tone="danger"
            icon={device ? <Lock className="size-4" /> : <LogOut className="size-4" />}
            onSelect={() => {
              close();
              signOut();
            }}
          >
            {device ? t('user.lock') : t('user.signOut')}
          </MenuItem>
        </>
      )}
    </Menu>
  );
}
