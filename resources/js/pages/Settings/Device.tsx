import { router } from '@inertiajs/react';
import { Tablet } from 'lucide-react';
import { type FormEvent, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { NetworkPrinters } from '@/components/receipt/network-printers';
import { routeErrors } from '@/components/settings/form-errors';
import { SettingsFrame } from '@/components/settings/settings-frame';
import { RoleBadge } from '@/components/staff/role-badge';
import { Avatar } from '@/components/ui/avatar';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { ConfirmDialog } from '@/components/ui/confirm-dialog';
import { Field, Select, TextInput } from '@/components/ui/inputs';
import { translateError } from '@/lib/i18n';
import { useSharedProps } from '@/lib/page-props';

type Terminal = {
  name: string;
  outlet: string;
  staff: { id: number; name: string; role: string }[];
};

type Props = { terminal: Terminal | null };

export default function Device({ terminal }: Props) {
  const { t } = useTranslation('settings');
  return (
    <SettingsFrame title={t('sections.device.label')}>
      {terminal ? <Paired terminal={terminal} /> : <PairingForm />}
      <NetworkPrinters />
    </SettingsFrame>
  );
}

function Paired({ terminal }: { terminal: Terminal }) {
  const { t } = useTranslation('settings');
  const { auth } = useSharedProps();
  const [confirming, setConfirming] = useState(false);
  const [processing, setProcessing] = useState(false);

  const unpair = () =>
    router.delete('/settings/device', {
      preserveScroll: true,
      onStart: () => setProcessing(true),
      onFinish: () => setProcessing(false),
      onSuccess: () => setConfirming(false),
      onError: (errors) => {
        setConfirming(false);
        routeErrors(errors, []);
      },
    });

  return (
    <div className="flex flex-col gap-5" data-testid="device-paired">
      <Card className="flex flex-col gap-4 p-5">
        <div className="flex items-start gap-3">
          <span className="flex size-11 shrink-0 items-center justify-center rounded-xl bg-brand-50 text-brand-600 dark:bg-brand-500/15 dark:text-brand-100">
            <Tablet className="size-6" />
          </span>
          <div className="min-w-0 flex-1">
            <div className="flex flex-wrap items-center gap-2">
              <h2 className="text-lg font-semibold" data-testid="device-name">
                {terminal.name}
              </h2>
              <Badge tone="green">{t('device.sharedTerminal')}</Badge>
            </div>
            <p className="text-sm text-slate-600 dark:text-slate-400">{terminal.outlet}</p>
          </div>
        </div>
        <p className="text-sm">{t('device.pairedText')}</p>
        <p className="text-sm text-slate-600 dark:text-slate-400">{t('device.switchUsers')}</p>
      </Card>
      <Card className="p-5">
        <h3 className="mb-3 font-semibold">{t('device.canSignIn')}</h3>
        {terminal.staff.length === 0 ? (
          <p className="text-sm text-slate-600 dark:text-slate-400">{t('device.noStaff')}</p>
        ) : (
          <ul className="flex flex-col gap-2" data-testid="device-staff">
            {terminal.staff.map((member) => (
              <li key={member.id} className="flex items-center gap-3">
                <Avatar name={member.name} size="sm" />
                <span className="min-w-0 flex-1 truncate font-medium">{member.name}</span>
                <RoleBadge role={member.role} />
              </li>
            ))}
          </ul>
        )}
      </Card>
      <div>
        <Button
          variant="outline"
          className="text-red-600! dark:text-red-400!"
          onClick={() => setConfirming(true)}
        >
          {t('device.unpair')}
        </Button>
      </div>
      <ConfirmDialog
        open={confirming}
        onClose={() => setConfirming(false)}
        loading={processing}
        tone="danger"
        title={t('device.unpairTitle')}
        description={t('device.unpairText', {
          device: terminal.name,
          name: auth?.user?.name ?? '',
        })}
        confirmLabel={t('device.unpair')}
        onConfirm={unpair}
      />
    </div>
  );
}

function PairingForm() {
  const { t } = useTranslation('settings');
  const { outlets = [], outlet } = useSharedProps();
  const [outletId, setOutletId] = useState<number | ''>(outlet?.id ?? outlets[0]?.id ?? '');
  const [name, setName] = useState(() => t('device.defaultName'));
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [processing, setProcessing] = useState(false);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (processing) return;
    const local: Record<string, string> = {};
    if (name.trim() === '') local.name = 'NAME_REQUIRED';
    if (outletId === '') local.outlet_id = 'OUTLET_REQUIRED';
    setErrors(local);
    if (Object.keys(local).length > 0) return;
    router.post(
      '/settings/device',
      { outlet_id: outletId, name: name.trim() },
      {
        preserveScroll: true,
        onStart: () => setProcessing(true),
        onFinish: () => setProcessing(false),
        onError: (server) => setErrors(routeErrors(server, ['outlet_id', 'name'])),
      },
    );
  };

  const steps = [t('device.step1'), t('device.step2'), t('device.step3')];
  return (
    <div className="grid gap-5 lg:grid-cols-2" data-testid="device-unpaired">
      <Card className="p-5">
        <h2 className="mb-4 text-lg font-semibold">{t('device.notPaired')}</h2>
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
      </Card>
      <Card className="p-5">
        <form onSubmit={submit} noValidate className="flex flex-col gap-5">
          <Field label={t('device.outlet')} error={translateError(errors.outlet_id)}>
            {({ id, invalid, describedBy }) => (
              <Select
                id={id}
                value={outletId}
                onChange={(event) =>
                  setOutletId(event.target.value === '' ? '' : Number(event.target.value))
                }
                invalid={invalid}
                aria-describedby={describedBy}
              >
                {outlets.map((entry) => (
                  <option key={entry.id} value={entry.id}>
                    {entry.name}
                  </option>
                ))}
              </Select>
            )}
          </Field>
          <Field label={t('device.name')} error={translateError(errors.name)}>
            {({ id, invalid, describedBy }) => (
              <TextInput
                id={id}
                maxLength={40}
                value={name}
                onChange={(event) => setName(event.target.value)}
                invalid={invalid}
                aria-describedby={describedBy}
              />
            )}
          </Field>
          <p className="text-xs text-slate-500 dark:text-slate-400">{t('device.onlyManagers')}</p>
          <Button type="submit" loading={processing} data-testid="device-pair">
            {t('device.pair')}
          </Button>
        </form>
      </Card>
    </div>
  );
}
