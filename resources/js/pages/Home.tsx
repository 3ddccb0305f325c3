import { Head } from '@inertiajs/react';
import { Lock, LogOut, Sparkles } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Avatar } from '@/components/ui/avatar';
import { Button } from '@/components/ui/button';
import { EmptyState } from '@/components/ui/card';
import { showsNavigation, visibleEntries } from '@/lib/navigation';
import { useSharedProps } from '@/lib/page-props';
import { useFullscreen } from '@/lib/screen';
import { signOut } from '@/lib/shell-actions';

export default function Home() {
  const { t } = useTranslation();
  const { auth, outlet, device } = useSharedProps();
  const fullscreen = useFullscreen();
  const user = auth?.user;
  const title = t('home.title', { name: user?.name ?? '' });
  // Without navigation (a kitchen user whose outlet has no kitchen screen) the frame offers no
  // user menu, so this screen must let them sign out or hand the tablet on.
  const stranded = user && !showsNavigation(visibleEntries(auth?.permissions, outlet), fullscreen);
  return (
    <div className="mx-auto max-w-3xl px-4 py-10 sm:px-8">
      <Head title={title} />
      <EmptyState
        icon={<Sparkles className="size-10" />}
        title={<span data-testid="home-title">{title}</span>}
        text={t('home.text')}
        action={
          stranded ? (
            <div className="mt-4 flex flex-col items-center gap-3">
              <span className="flex items-center gap-2 text-sm text-slate-600 dark:text-slate-400">
                <Avatar name={user.name} size="sm" />
                {t(`roles.${user.role}`)} · {outlet?.name}
              </span>
              <Button variant="outline" onClick={signOut} data-testid="home-sign-out">
                {device ? <Lock className="size-4" /> : <LogOut className="size-4" />}
                {device ? t('user.lock') : t('user.signOut')}
              </Button>
            </div>
          ) : undefined
        }
      />
    </div>
  );
}
