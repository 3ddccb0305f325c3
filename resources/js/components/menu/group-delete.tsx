import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ConfirmDialog } from '@/components/ui/confirm-dialog';
import { send } from '@/components/menu/requests';
import type { ModifierGroup } from '@/components/menu/types';

/** Asks before a group goes; items that use it simply lose it. */
export function GroupDeleteConfirm({
  group,
  onClose,
  onDeleted,
}: {
  group: ModifierGroup | null;
  onClose: () => void;
  onDeleted?: () => void;
}) {
  const { t } = useTranslation('menu');
  const [deleting, setDeleting] = useState(false);
  const used = group?.items_count ?? 0;
  return (
    <ConfirmDialog
      open={group !== null}
      tone="danger"
      loading={deleting}
      title={t('modifiers.confirmDelete.title', { name: group?.name ?? '' })}
      description={
        used > 0
          ? t('modifiers.confirmDelete.used', { count: used })
          : t('modifiers.confirmDelete.unused')
      }
      confirmLabel={t('common:actions.delete')}
      onClose={onClose}
      onConfirm={() => {
        if (!group) return;
        setDeleting(true);
        send(
          'delete',
          `/menu/modifiers/${group.id}`,
          {},
          {
            onSuccess: () => {
              onClose();
              onDeleted?.();
            },
            onFinish: () => setDeleting(false),
          },
        );
      }}
    />
  );
}
