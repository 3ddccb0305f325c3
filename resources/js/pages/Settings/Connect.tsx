import { Printer, WifiOff } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { SettingsFrame } from '@/components/settings/settings-frame';
import { Card } from '@/components/ui/card';

type Props = { addresses: { url: string; qr: string }[] };

export default function Connect({ addresses }: Props) {
  const { t } = useTranslation('settings');
  const [first, ...others] = addresses;
  const steps = [t('connect.step1'), t('connect.step2'), t('connect.step3')];
  return (
    <SettingsFrame title={t('sections.connect.label')}>
      <div className="flex flex-col gap-5">
        {first ? (
          <Card className="flex flex-col gap-6 p-5 md:flex-row md:items-start">
            <img
              src={first.qr}
              alt={t('connect.qrAlt', { url: first.url })}
              data-testid="connect-qr"
              className="mx-auto size-56 shrink-0 rounded-xl border border-slate-200 bg-white p-2 md:mx-0 dark:border-slate-700"
            />
            <div className="flex min-w-0 flex-col gap-4">
              <div>
                <p className="text-sm text-slate-600 dark:text-slate-400">{t('connect.address')}</p>
                <p className="text-2xl font-bold break-all" data-testid="connect-url">
                  {first.url}
                </p>
              </div>
              <ol className="flex flex-col gap-3">
                {steps.map((step, index) => (
                  <li key={step} className="flex gap-3 text-sm">
                    <span className="flex size-6 shrink-0 items-center justify-center rounded-full bg-brand-600 text-xs font-bold text-white">
                      {index + 1}
                    </span>
                    <span className="pt-0.5">{step}</span>
                  </li>
                ))}
              </ol>
              {others.length > 0 && (
                <p className="text-sm text-slate-600 dark:text-slate-400">
                  {t('connect.others')} {others.map((address) => address.url).join(', ')}
                </p>
              )}
            </div>
          </Card>
        ) : (
          <Card className="flex gap-3 p-5" data-testid="connect-none">
            <WifiOff className="size-6 shrink-0 text-slate-400" />
            <p className="text-sm">{t('connect.noNetwork')}</p>
          </Card>
        )}
        <p className="flex gap-2 text-sm text-slate-600 dark:text-slate-400">
          <Printer className="mt-0.5 size-4 shrink-0" />
          {t('connect.printing')}
        </p>
      </div>
    </SettingsFrame>
  );
}
