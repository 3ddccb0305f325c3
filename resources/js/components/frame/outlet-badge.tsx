import { ChevronDown, Lock, Store } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Menu, MenuItem, MenuLabel } from '@/components/ui/menu';
import { cn } from '@/lib/cn';
import { useSharedProps } from '@/lib/page-props';
import { switchOutlet } from '@/lib/shell-actions';

/** Business and outlet; the outlet menu is offered when the user may switch. */
export function OutletBadge({
  compact = false,
  onSwitched,
}: {
  compact?: boolean;
  onSwitched?: () => void;
}) {
  const { t } = useTranslation();
  const { business, outlet, outlets = [], device } = useSharedProps();
  const shared = device != null;
  const canSwitch = !shared && outlets.length > 1;

  const face = (
    <>
      {business?.logo_url ? (
        <img src={business.logo_url} alt="" className="size-9 shrink-0 rounded-xl object-cover" />
      ) : (
        <span className="flex size-9 shrink-0 items-center justify-center rounded-xl bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300">
          <Store className="size-5" aria-hidden="true" />
        </span>
      )}
      {!compact && (
        <span className="min-w-0 flex-1 text-left">
          <span className="block truncate text-sm font-semibold" data-testid="business-name">
            {business?.name}
          </span>
          <span className="flex items-center gap-1 truncate text-xs text-slate-500 dark:text-slate-400">
            <span className="truncate" data-testid="outlet-name">
              {outlet?.name}
              {shared && ` · ${t('outlet.sharedTablet')}`}
            </span>
            {shared && <Lock className="size-3 shrink-0" aria-hidden="true" />}
          </span>
        </span>
      )}
      {!compact && canSwitch && (
        <ChevronDown className="size-4 shrink-0 text-slate-400" aria-hidden="true" />
      )}
    </>
  );

  const boxClass = cn(
    'flex w-full items-center gap-2.5 rounded-xl p-1.5',
    canSwitch && 'hover:bg-slate-100 dark:hover:bg-slate-800',
  );

  if (!canSwitch) {
    return (
      <div
        className={boxClass}
        title={compact ? `${business?.name ?? ''} · ${outlet?.name ?? ''}` : undefined}
      >
        {face}
      </div>
    );
  }
  return (
    <Menu
      label={t('outlet.switch')}
      trigger={({ open, toggle }) => (
        <button
          type="button"
          className={boxClass}
          aria-haspopup="menu"
          aria-expanded={open}
          onClick={toggle}
          title={compact ? `${business?.name ?? ''} · ${outlet?.name ?? ''}` : undefined}
        >
          {face}
        </button>
      )}
    >
      {(close) => (
        <>
          <MenuLabel>{t('outlet.switch')}</MenuLabel>
          {outlets.map((candidate) => (
            <MenuItem
              key={candidate.id}
              selected={candidate.id === outlet?.id}
              onSelect={() => {
                close();
                onSwitched?.();
                if (candidate.id !== outlet?.id) switchOutlet(candidate.id);
              }}
            >
              {candidate.name}
            </MenuItem>
          ))}
        </>
      )}
    </Menu>
  );
}
