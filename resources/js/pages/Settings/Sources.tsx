import { router } from '@inertiajs/react';
import { Info, Pencil, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { routeErrors } from '@/components/settings/form-errors';
import { SettingsFrame } from '@/components/settings/settings-frame';
import { SourceDialog, type SourceRecord } from '@/components/settings/source-dialog';
import { useSourceSwitches } from '@/components/settings/source-switch';
import { Badge, SourceBadge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { ConfirmDialog } from '@/components/ui/confirm-dialog';
import { cn } from '@/lib/cn';
import { sourceLabel } from '@/lib/format';

type Props = { sources: SourceRecord[] };

export default function Sources({ sources }: Props) {
  const { t } = useTranslation('settings');
  const switches = useSourceSwitches();
  const [editing, setEditing] = useState<null | 'new' | number>(null);
  const [deleting, setDeleting] = useState<SourceRecord | null>(null);
  const [processing, setProcessing] = useState(false);
  const builtIn = sources.filter((source) => source.code);
  const own = sources.filter((source) => !source.code);
  const edited = typeof editing === 'number' ? sources.find((s) => s.id === editing) : null;

  const remove = () => {
    if (!deleting) return;
    router.delete(`/settings/sources/${deleting.id}`, {
      preserveScroll: true,
      onStart: () => setProcessing(true),
      onFinish: () => setProcessing(false),
      onSuccess: () => setDeleting(null),
      onError: (errors) => {
        setDeleting(null);
        routeErrors(errors, []);
      },
    });
  };

  const row = (source: SourceRecord) => {
    const enabled = switches.enabled(source);
    const label = sourceLabel((key, options) => t(key, options ?? {}), source);
    return (
      <li key={source.id} className="flex items-center gap-3 px-4 py-3" data-source={source.name}>
        <div className="flex min-w-0 flex-1 flex-wrap items-center gap-1.5">
          <span className={cn('inline-flex', !enabled && 'opacity-50')}>
            <SourceBadge source={source} />
          </span>
          {source.is_marketplace && <Badge tone="orange">{t('sources.marketplace')}</Badge>}
          {!enabled && <Badge tone="gray">{t('sources.hidden')}</Badge>}
        </div>
        {!source.code && (
          <>
            <Button
              variant="ghost"
              size="sm"
              aria-label={t('sources.edit', { name: label })}
              onClick={() => setEditing(source.id)}
            >
              <Pencil className="size-4" />
            </Button>
            <Button
              variant="ghost"
              size="sm"
              className="text-red-600! dark:text-red-400!"
              aria-label={t('sources.delete', { name: label })}
              onClick={() => setDeleting(source)}
            >
              <Trash2 className="size-4" />
            </Button>
          </>
        )}
        <button
          type="button"
          role="switch"
          aria-checked={enabled}
          aria-label={t('sources.enable', { name: label })}
          onClick={() => switches.flip(source.id, !enabled)}
          className={cn(
            'relative h-6 w-11 shrink-0 rounded-full transition-colors',
            enabled ? 'bg-brand-600' : 'bg-slate-300 dark:bg-slate-600',
          )}
        >
          <span
            className={cn(
              'absolute top-0.5 left-0.5 size-5 rounded-full bg-white shadow transition-transform',
              enabled && 'translate-x-5',
            )}
          />
        </button>
      </li>
    );
  };

  return (
    <SettingsFrame title={t('sections.sources.label')}>
      <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
        <h2 className="text-lg font-semibold">{t('sections.sources.label')}</h2>
        <Button onClick={() => setEditing('new')} data-testid="source-add">
          <Plus className="size-4" />
          {t('sources.add')}
        </Button>
      </div>
      <ul className="mb-5 flex flex-col gap-1.5 text-sm text-slate-600 dark:text-slate-400">
        {[t('sources.noteHidden'), t('sources.noteMarketplace')].map((note) => (
          <li key={note} className="flex gap-2">
            <Info className="mt-0.5 size-4 shrink-0" />
            {note}
          </li>
        ))}
      </ul>

      <section className="mb-6" data-testid="sources-built-in">
        <div className="mb-2 flex items-baseline gap-2">
          <h3 className="font-semibold">{t('sources.builtIn')}</h3>
          <span className="text-sm text-slate-500">{builtIn.length}</span>
          <span className="text-sm text-slate-500 dark:text-slate-400">
            · {t('sources.builtInHint')}
          </span>
        </div>
        <Card>
          <ul className="divide-y divide-slate-100 dark:divide-slate-800">{builtIn.map(row)}</ul>
        </Card>
      </section>

      <section data-testid="sources-own">
        <div className="mb-2 flex items-baseline gap-2">
          <h3 className="font-semibold">{t('sources.own')}</h3>
          <span className="text-sm text-slate-500">{own.length}</span>
        </div>
        <Card>
          {own.length === 0 ? (
            <p className="px-4 py-5 text-sm text-slate-500 dark:text-slate-400">
              {t('sources.ownEmpty')}
            </p>
          ) : (
            <ul className="divide-y divide-slate-100 dark:divide-slate-800">{own.map(row)}</ul>
          )}
        </Card>
      </section>

      {editing !== null && (editing === 'new' || edited) && (
        <SourceDialog
          key={String(editing)}
          source={edited ?? null}
          onClose={() => setEditing(null)}
        />
      )}
      <ConfirmDialog
        open={deleting !== null}
        onClose={() => setDeleting(null)}
        loading={processing}
        tone="danger"
        title={t('sources.deleteTitle', { name: deleting?.name ?? '' })}
        description={t('sources.deleteText')}
        confirmLabel={t('common:actions.delete')}
        onConfirm={remove}
      />
    </SettingsFrame>
  );
}
