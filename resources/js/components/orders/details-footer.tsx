import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/button';

/** Remove (only when there is something to remove), Cancel and Save of a details dialog. */
export function DetailsFooter({
  removeLabel,
  onRemove,
  onCancel,
  onSave,
  loading,
  saveDisabled = false,
  saveTestId,
}: {
  removeLabel: string;
  /** Left out when there is nothing to remove. */
  onRemove?: () => void;
  onCancel: () => void;
  onSave: () => void;
  loading: boolean;
  saveDisabled?: boolean;
  saveTestId?: string;
}) {
  const { t } = useTranslation();
  return (
    <>
      {onRemove && (
        <Button
          variant="ghost"
          className="mr-auto text-red-600 dark:text-red-400"
          onClick={onRemove}
          disabled={loading}
        >
          {removeLabel}
        </Button>
      )}
      <Button variant="outline" onClick={onCancel} disabled={loading}>
        {t('actions.cancel')}
      </Button>
      <Button onClick={onSave} loading={loading} disabled={saveDisabled} data-testid={saveTestId}>
        {t('actions.save')}
      </Button>
    </>
  );
}
