import { Bell, BellOff, Maximize, Minimize, Moon, Sun, Volume2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { LogoMark } from '@/components/frame/logo';
import { OutletBadge } from '@/components/frame/outlet-badge';
import { UserMenu } from '@/components/frame/user-menu';
import { Button } from '@/components/ui/button';
import type { StatusFilter } from '@/components/kitchen/tickets';
import type { SoundControl } from '@/components/kitchen/use-kitchen-sound';
import { cn } from '@/lib/cn';
import { useMediaQuery } from '@/lib/media';

const filters: StatusFilter[] = ['all', 'new', 'preparing', 'ready'];

const iconButton =
  'inline-flex size-10 sm:size-11 shrink-0 items-center justify-center rounded-xl text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800';

export type KitchenHeaderProps = {
  filter: StatusFilter;
  counts: Record<StatusFilter, number> | null;
  onFilter: (filter: StatusFilter) => void;
  clock: string;
  sound: SoundControl;
  onSoundOn: () => void;
  onMute: () => void;
  dark: boolean;
  onToggleDark: () => void;
  /** The side bar has its own dark-mode switch; the header leaves its own out beside it. */
  withSideBar: boolean;
  fullscreen: boolean | null;
  onToggleFullscreen: () => void;
};

export function KitchenHeader(props: KitchenHeaderProps) {
  const { t } = useTranslation('kitchen');
  const roomy = useMediaQuery('(min-width: 640px)');
  const { counts } = props;

  return (
    <header className="sticky top-0 z-20 flex flex-wrap items-center gap-x-3 gap-y-2 border-b border-slate-200 bg-white/95 px-3 py-2 backdrop-blur sm:px-5 dark:border-slate-800 dark:bg-slate-950/95">
      <div className="flex min-w-0 items-center gap-2">
        <LogoMark />
        <div className={cn('min-w-0', roomy ? 'w-56' : '')}>
          <OutletBadge compact={!roomy} />
        </div>
      </div>

      {counts && (
        <div
          role="radiogroup"
          aria-label={t('filter.label')}
          className="order-last flex w-full gap-0.5 rounded-xl bg-slate-100 p-1 lg:order-none lg:w-auto dark:bg-slate-800"
        >
          {filters.map((value) => (
            <button
              key={value}
              type="button"
              role="radio"
              aria-checked={props.filter === value}
              data-filter={value}
              onClick={() => props.onFilter(value)}
              className={cn(
                'flex min-w-0 flex-auto items-center justify-center gap-1.5 rounded-lg px-1.5 py-1.5 text-[13px] font-medium whitespace-nowrap transition-colors sm:px-3 sm:text-sm',
                props.filter === value
                  ? 'bg-white text-slate-900 shadow-sm dark:bg-slate-950 dark:text-white'
                  : 'text-slate-600 hover:text-slate-900 dark:text-slate-300',
              )}
            >
              <span className="truncate">
                {value === 'all' ? t('filter.all') : t(`common:orderStatus.${value}`)}
              </span>
              <span className="rounded-full bg-slate-200 px-1.5 text-xs tabular-nums dark:bg-slate-700">
                {counts[value]}
              </span>
            </button>
          ))}
        </div>
      )}

      {props.sound === 'turnOn' && (
        // On phones the button gets a row of its own, where nobody can miss it.
        <span className="order-1 w-full sm:hidden">
          <SoundOnButton onClick={props.onSoundOn} className="w-full" />
        </span>
      )}

      <div className="ml-auto flex items-center gap-0.5 sm:gap-1">
        <time
          data-testid="kitchen-clock"
          aria-label={t('clock')}
          className="px-1 text-lg font-bold tabular-nums sm:px-2 sm:text-xl"
        >
          {props.clock}
        </time>

        {props.sound === 'turnOn' && (
          <span className="hidden sm:block">
            <SoundOnButton onClick={props.onSoundOn} className="whitespace-nowrap" />
          </span>
        )}
        {props.sound === 'mute' && (
          <button
            type="button"
            className={iconButton}
            onClick={props.onMute}
            aria-label={t('sound.mute')}
            title={t('sound.mute')}
            data-testid="sound-mute"
            data-sound-control
          >
            <Bell className="size-5" />
          </button>
        )}
        {props.sound === 'unmute' && (
          <button
            type="button"
            className={cn(iconButton, 'text-red-600 dark:text-red-400')}
            onClick={props.onSoundOn}
            aria-label={t('sound.unmute')}
            title={t('sound.unmute')}
            data-testid="sound-unmute"
            data-sound-control
          >
            <BellOff className="size-5" />
          </button>
        )}

        <button
          type="button"
          className={cn(iconButton, props.withSideBar && 'md:hidden')}
          onClick={props.onToggleDark}
          aria-pressed={props.dark}
          aria-label={t(props.dark ? 'common:nav.lightMode' : 'common:nav.darkMode')}
          title={t(props.dark ? 'common:nav.lightMode' : 'common:nav.darkMode')}
          data-testid="kitchen-dark-toggle"
        >
          {props.dark ? <Sun className="size-5" /> : <Moon className="size-5" />}
        </button>

        {props.fullscreen !== null && (
          <button
            type="button"
            className={iconButton}
            onClick={props.onToggleFullscreen}
            aria-label={t(props.fullscreen ? 'fullscreen.exit' : 'fullscreen.enter')}
            title={t(props.fullscreen ? 'fullscreen.exit' : 'fullscreen.enter')}
            data-testid="fullscreen"
          >
            {props.fullscreen ? <Minimize className="size-5" /> : <Maximize className="size-5" />}
          </button>
        )}

        <div className="w-10 sm:w-11">
          <UserMenu compact side="bottom" align="end" />
        </div>
      </div>
    </header>
  );
}

/** The one button that unlocks the kitchen's sound; phones and wide screens place it differently. */
function SoundOnButton({ onClick, className }: { onClick: () => void; className: string }) {
  const { t } = useTranslation('kitchen');
  return (
    <Button
      variant="primary"
      onClick={onClick}
      className={className}
      data-testid="sound-on"
      data-sound-control
    >
      <Volume2 className="size-4" aria-hidden="true" />
      {t('sound.turnOn')}
    </Button>
  );
}
