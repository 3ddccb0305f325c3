import { router } from '@inertiajs/react';
import { DatabaseBackup, Download, FileUp, History, ShieldCheck } from 'lucide-react';
import { useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card, EmptyState } from '@/components/ui/card';
import { ConfirmDialog } from '@/components/ui/confirm-dialog';
import { dateFormatters } from '@/lib/format';
import { translateError } from '@/lib/i18n';
import { useSharedProps } from '@/lib/page-props';
import { toast } from '@/stores/toasts';

export type BackupKind = 'daily' | 'manual' | 'pre_migration' | 'pre_restore';
export type BackupRecord = { name: string; kind: BackupKind; taken_at: string; size: number };

/** "820 KB", "12.4 MB": enough to tell a copy with photos from one without. */
export function formatSize(bytes: number, language: string): string {
  const locale = language === 'en' ? 'en-US' : 'id-ID';
  if (bytes < 1024 * 1024)
    return `${Math.max(1, Math.round(bytes / 1024)).toLocaleString(locale)} KB`;
  return `${(bytes / (1024 * 1024)).toLocaleString(locale, { maximumFractionDigits: 1 })} MB`;
}

type Restoring = { kind: 'copy'; backup: BackupRecord } | { kind: 'file'; file: File };

/**
 * The owner's copies of the database: take one now, download one as a single file, and put one
 * back (a listed copy or a file from elsewhere) after a confirmation that says what is lost.
 */
export function BackupsSection({ backups, folder }: { backups: BackupRecord[]; folder: string }) {
  const { t, i18n } = useTranslation('settings');
  const { outlet } = useSharedProps();
  const formats = useMemo(
    () => dateFormatters(i18n.language, outlet?.timezone),
    [i18n.language, outlet?.timezone],
  );
  const [taking, setTaking] = useState(false);
  const [restoring, setRestoring] = useState<Restoring | null>(null);
  const [sending, setSending] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);

  const refused = (errors: Record<string, string>) => {
    setRestoring(null);
    toast.error(translateError(Object.values(errors)[0] ?? 'generic'));
  };

  const takeNow = () => {
    router.post(
      '/settings/backups',
      {},
      {
        preserveScroll: true,
        onStart: () => setTaking(true),
        onFinish: () => setTaking(false),
      },
    );
  };

  const restore = () => {
    if (!restoring) return;
    const options = {
      onStart: () => setSending(true),
      onFinish: () => setSending(false),
      onError: (errors: Record<string, string>) => refused(errors),
    };
    if (restoring.kind === 'copy') {
      router.post(
        `/settings/backups/${encodeURIComponent(restoring.backup.name)}/restore`,
        {},
        options,
      );
    } else {
      router.post(
        '/settings/backups/upload',
        { backup: restoring.file },
        {
          ...options,
          forceFormData: true,
        },
      );
    }
  };

  const chooseFile = (file: File | undefined) => {
    if (fileInput.current) fileInput.current.value = '';
    if (file) setRestoring({ kind: 'file', file });
  };

  return (
    <div className="flex flex-col gap-5" data-testid="backups-section">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div>
          <h2 className="text-lg font-semibold">{t('sections.backups.label')}</h2>
          <p className="text-sm text-slate-600 dark:text-slate-400">{t('backups.intro')}</p>
        </div>
        <Button onClick={takeNow} loading={taking} data-testid="backup-now">
          <DatabaseBackup className="size-4" />
          {t('backups.now')}
        </Button>
      </div>
      <p className="text-sm break-all text-slate-500 dark:text-slate-400">
        {t('backups.folder', { folder })}
      </p>

      {backups.length === 0 ? (
        <EmptyState icon={<History className="size-10" />} title={t('backups.empty')} />
      ) : (
        <Card className="overflow-hidden">
          <ul className="divide-y divide-slate-200 dark:divide-slate-800" data-testid="backup-list">
            {backups.map((backup) => (
              <li
                key={backup.name}
                data-backup={backup.name}
                className="flex flex-wrap items-center gap-x-3 gap-y-2 px-4 py-3"
              >
                <div className="min-w-0 flex-1 basis-full sm:basis-0">
                  <p className="font-medium">{formats.dateTime(backup.taken_at)}</p>
                  <p className="flex flex-wrap items-center gap-1.5 text-sm text-slate-500 dark:text-slate-400">
                    <span>{t(`backups.kinds.${backup.kind}`)}</span>
                    <span aria-hidden="true">·</span>
                    <span>{formatSize(backup.size, i18n.language)}</span>
                    <Badge tone="green" className="gap-1">
                      <ShieldCheck className="size-3.5" />
                      {t('backups.checked')}
                    </Badge>
                  </p>
                </div>
                <a
                  href={`/settings/backups/${encodeURIComponent(backup.name)}`}
                  download={backup.name}
                  className="ml-auto inline-flex h-9 items-center gap-2 rounded-xl px-3 text-sm font-semibold text-slate-700 hover:bg-slate-100 dark:text-slate-200 dark:hover:bg-slate-800"
                  data-testid="backup-download"
                >
                  <Download className="size-4" />
                  {t('backups.download')}
                </a>
                <Button
                  variant="outline"
                  size="sm"
                  onClick={() => setRestoring({ kind: 'copy', backup })}
                  data-testid="backup-restore"
                >
                  {t('backups.restore')}
                </Button>
              </li>
            ))}
          </ul>
        </Card>
      )}

      <Card className="flex flex-wrap items-center justify-between gap-3 p-4">
        <div className="min-w-0 flex-1">
          <h3 className="font-semibold">{t('backups.fromFile')}</h3>
          <p className="text-sm text-slate-600 dark:text-slate-400">{t('backups.fromFileHint')}</p>
        </div>
        <input
          ref={fileInput}
          type="file"
          accept=".sqlite,application/vnd.sqlite3,application/octet-stream"
          className="sr-only"
          data-testid="backup-file"
          aria-label={t('backups.fromFile')}
          onChange={(event) => chooseFile(event.target.files?.[0])}
        />
        <Button variant="outline" onClick={() => fileInput.current?.click()}>
          <FileUp className="size-4" />
          {t('backups.chooseFile')}
        </Button>
      </Card>

      <ConfirmDialog
        open={restoring !== null}
        tone="danger"
        loading={sending}
        title={t('backups.confirmTitle')}
        description={
          restoring?.kind === 'copy'
            ? t('backups.confirmCopy', { time: formats.dateTime(restoring.backup.taken_at) })
            : t('backups.confirmFile', { file: restoring?.file.name ?? '' })
        }
        confirmLabel={t('backups.confirm')}
        onConfirm={restore}
        onClose={() => setRestoring(null)}
      />
    </div>
  );
}
