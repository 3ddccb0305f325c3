import { usePage } from '@inertiajs/react';
import { ListChecks, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/button';
import { Card, EmptyState } from '@/components/ui/card';
import { GroupDeleteConfirm } from '@/components/menu/group-delete';
import { GroupDialog } from '@/components/menu/group-dialog';
import { MenuFrame } from '@/components/menu/menu-frame';
import { RuleBadge } from '@/components/menu/rule-badge';
import type { ModifierGroup } from '@/components/menu/types';
import { formatMoney } from '@/lib/format';

type Props = { groups: ModifierGroup[] };

export default function ModifierGroups() {
  const { t } = useTranslation('menu');
  const { groups } = usePage<Props>().props;
  const [editing, setEditing] = useState<{ group: ModifierGroup | null } | null>(null);
  const [deleting, setDeleting] = useState<ModifierGroup | null>(null);
  // The dialog edits the group as it is in the props now, not as it was when opened.
  const current = editing?.group
    ? (groups.find((group) => group.id === editing.group?.id) ?? editing.group)
    : null;

  return (
    <MenuFrame
      title={t('frame.tabs.modifiers')}
      action={
        <Button onClick={() => setEditing({ group: null })}>
          <Plus className="size-4" aria-hidden="true" />
          {t('modifiers.new')}
        </Button>
      }
    >
      {groups.length === 0 ? (
        <EmptyState
          icon={<ListChecks className="size-10" />}
          title={t('modifiers.empty.title')}
          text={t('modifiers.empty.text')}
          action={<Button onClick={() => setEditing({ group: null })}>{t('modifiers.new')}</Button>}
        />
      ) : (
        <>
          <p className="mb-3 text-sm text-slate-600 dark:text-slate-400">{t('modifiers.intro')}</p>
          <ul className="grid gap-3 sm:grid-cols-2">
            {groups.map((group) => {
              const used = group.items_count ?? 0;
              return (
                <li key={group.id} data-group={group.id}>
                  <Card className="flex h-full flex-col gap-3 p-4">
                    <div className="flex items-start gap-2">
                      <div className="min-w-0 flex-1">
                        <button
                          type="button"
                          className="max-w-full truncate text-left font-semibold hover:underline"
                          onClick={() => setEditing({ group })}
                        >
                          {group.name}
                        </button>
                        <div className="mt-1 flex flex-wrap items-center gap-2">
                          <RuleBadge rule={group} />
                          <span className="text-xs text-slate-600 dark:text-slate-400">
                            {used > 0
                              ? t('modifiers.usedBy', { count: used })
                              : t('modifiers.notUsed')}
                          </span>
                        </div>
                      </div>
                      <button
                        type="button"
                        className="flex size-9 shrink-0 items-center justify-center rounded-lg text-red-600 hover:bg-red-50 dark:text-red-400 dark:hover:bg-red-500/10"
                        aria-label={`${t('common:actions.delete')} ${group.name}`}
                        onClick={() => setDeleting(group)}
                      >
                        <Trash2 className="size-4" />
                      </button>
                    </div>
                    <ul className="flex flex-col gap-1 text-sm">
                      {(group.options ?? []).map((option) => (
                        <li key={option.id} className="flex justify-between gap-3">
                          <span className="min-w-0 truncate">{option.name}</span>
                          <span className="shrink-0 text-slate-600 tabular-nums dark:text-slate-400">
                            {option.price_delta > 0
                              ? `+${formatMoney(option.price_delta)}`
                              : t('modifiers.free')}
                          </span>
                        </li>
                      ))}
                    </ul>
                  </Card>
                </li>
              );
            })}
          </ul>
        </>
      )}
      <GroupDialog open={editing !== null} group={current} onClose={() => setEditing(null)} />
      <GroupDeleteConfirm group={deleting} onClose={() => setDeleting(null)} />
    </MenuFrame>
  );
}
