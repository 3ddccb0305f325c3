import { router } from '@inertiajs/react';
import { type FormEvent, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { routeErrors } from '@/components/settings/form-errors';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { TextRow } from '@/components/ui/form-row';
import { Switch } from '@/components/ui/inputs';
import { translateError } from '@/lib/i18n';
import { toast } from '@/stores/toasts';

export type SourceRecord = {
  id: number;
  code: string | null;
  name: string;
  is_marketplace: boolean;
  is_enabled: boolean;
};

export function SourceDialog({
  source,
  onClose,
}: {
  source: SourceRecord | null;
  onClose: () => void;
}) {
  const { t } = useTranslation('settings');
  const [name, setName] = useState(source?.name ?? '');
  const [marketplace, setMarketplace] = useState(source?.is_marketplace ?? false);
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [processing, setProcessing] = useState(false);
  const switchId = useId();

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (processing) return;
    const trimmed = name.trim();
    if (trimmed === '') {
      setErrors({ name: 'NAME_REQUIRED' });
      return;
    }
    const body = { name: trimmed, is_marketplace: marketplace };
    const options = {
      preserveScroll: true,
      onStart: () => setProcessing(true),
      onFinish: () => setProcessing(false),
      onError: (server: Record<string, string>) => setErrors(routeErrors(server, ['name'])),
    };
    if (source)
      router.put(`/settings/sources/${source.id}`, body, {
        ...options,
        // The server answers a change without a message of its own.
        onSuccess: () => {
          toast.success(t('sources.saved'));
          onClose();
        },
      });
    else router.post('/settings/sources', body, { ...options, onSuccess: () => onClose() });
  };

  return (
    <Dialog
      open
      onClose={onClose}
      size="md"
      dismissible={!processing}
      title={source ? t('sources.editTitle') : t('sources.addTitle')}
      footer={
        <>
          <Button variant="outline" onClick={onClose} disabled={processing}>
            {t('common:actions.cancel')}
          </Button>
          <Button onClick={() => submit()} loading={processing} data-testid="source-save">
            {source ? t('common:actions.save') : t('sources.add')}
          </Button>
        </>
      }
    >
      <form onSubmit={submit} noValidate className="flex flex-col gap-5">
        <TextRow
          label={t('sources.name')}
          error={translateError(errors.name)}
          hint={source ? t('sources.keepsName') : undefined}
          maxLength={40}
          value={name}
          onChange={(event) => {
            setName(event.target.value);
            setErrors({});
          }}
          data-autofocus
        />
        <div className="flex items-start justify-between gap-3">
          <div className="min-w-0">
            <label htmlFor={switchId} className="text-sm font-medium">
              {t('sources.marketplace')}
            </label>
            <p className="text-xs text-slate-500 dark:text-slate-400">
              {t('sources.marketplaceHint')}
            </p>
          </div>
          <Switch id={switchId} checked={marketplace} onChange={setMarketplace} />
        </div>
        <button type="submit" hidden />
      </form>
    </Dialog>
  );
}
