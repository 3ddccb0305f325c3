import { Head } from '@inertiajs/react';
import { Sparkles } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { EmptyState } from '@/components/ui/card';
import { useSharedProps } from '@/lib/page-props';

export default function Home() {
  const { t } = useTranslation();
  const { auth } = useSharedProps();
  const title = t('home.title', { name: auth?.user?.name ?? '' });
  return (
    <div className="mx-auto max-w-3xl px-4 py-10 sm:px-8">
      <Head title={title} />
      <EmptyState
        icon={<Sparkles className="size-10" />}
        title={<span data-testid="home-title">{title}</span>}
        text={t('home.text')}
      />
    </div>
  );
}
