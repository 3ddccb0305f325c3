import { useTranslation } from 'react-i18next';
import { type BackupRecord, BackupsSection } from '@/components/settings/backups-section';
import { SettingsFrame } from '@/components/settings/settings-frame';

type Props = { backups: BackupRecord[]; folder: string };

export default function Backups({ backups, folder }: Props) {
  const { t } = useTranslation('settings');
  return (
    <SettingsFrame title={t('sections.backups.label')}>
      <BackupsSection backups={backups} folder={folder} />
    </SettingsFrame>
  );
}
