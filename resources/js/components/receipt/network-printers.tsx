import { router } from '@inertiajs/react';
import { Network, Pencil, Plus, Printer, Trash2 } from 'lucide-react';
import { type FormEvent, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { reportNetworkFailure } from '@/components/receipt/network-failure';
import { useReceiptContext } from '@/components/receipt/use-receipt-context';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { ConfirmDialog } from '@/components/ui/confirm-dialog';
import { Dialog } from '@/components/ui/dialog';
import { Field, SegmentedControl, Select, Switch, TextInput } from '@/components/ui/inputs';
import { translateError } from '@/lib/i18n';
import { checkerTestLines } from '@/lib/printing/checker';
import { encodeEscPos } from '@/lib/printing/escpos';
import { layoutLines, paperColumns, toPaper } from '@/lib/printing/layout';
import {
  type NetworkPrinter,
  type PrinterRoleSetting,
  queueNetworkJob,
  settleNetworkJob,
} from '@/lib/printing/network';
import { toast } from '@/stores/toasts';

type Form = {
  name: string;
  host: string;
  port: string;
  paper: '58' | '80';
  role: PrinterRoleSetting;
  is_enabled: boolean;
};

const emptyForm: Form = {
  name: '',
  host: '',
  port: '9100',
  paper: '58',
  role: 'both',
  is_enabled: true,
};

function formOf(printer: NetworkPrinter): Form {
  return {
    name: printer.name,
    host: printer.host,
    port: String(printer.port),
    paper: printer.paper === 80 ? '80' : '58',
    role: printer.role,
    is_enabled: printer.is_enabled,
  };
}

/** The outlet's LAN and Wi-Fi printers: add, change, remove and try each one. */
export function NetworkPrinters() {
  const { t, i18n } = useTranslation();
  const { printers, language } = useReceiptContext();
  const [editing, setEditing] = useState<NetworkPrinter | 'new' | null>(null);
  const [removing, setRemoving] = useState<NetworkPrinter | null>(null);
  const [testing, setTesting] = useState<number | null>(null);

  const test = async (printer: NetworkPrinter) => {
    setTesting(printer.id);
    const lines = checkerTestLines(i18n.getFixedT(language));
    const bytes = encodeEscPos(layoutLines(lines, paperColumns[toPaper(printer.paper)]));
    const printed = () => toast.success(t('receipt:network.testPrinted', { name: printer.name }));
    try {
      await settleNetworkJob(await queueNetworkJob(printer.id, bytes));
      printed();
    } catch (error) {
      reportNetworkFailure(t, printer.name, error, printed);
    } finally {
      setTesting(null);
    }
  };

  const remove = () => {
    if (!removing) return;
    router.delete(`/settings/printers/${removing.id}`, {
      preserveScroll: true,
      onFinish: () => setRemoving(null),
    });
  };

  return (
    <Card className="mt-5 flex flex-col gap-4 p-5" data-testid="network-printers">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0">
          <h2 className="text-lg font-semibold">{t('receipt:network.title')}</h2>
          <p className="text-sm text-slate-500 dark:text-slate-400">
            {t('receipt:network.description')}
          </p>
        </div>
        <Button variant="outline" size="sm" onClick={() => setEditing('new')}>
          <Plus className="size-4" aria-hidden />
          {t('receipt:network.add')}
        </Button>
      </div>
      {printers.length === 0 ? (
        <p className="text-sm text-slate-500 dark:text-slate-400">{t('receipt:network.none')}</p>
      ) : (
        <ul className="flex flex-col divide-y divide-slate-200 dark:divide-slate-800">
          {printers.map((printer) => (
            <li
              key={printer.id}
              className="flex flex-wrap items-center gap-3 py-3"
              data-testid="network-printer"
            >
              <Network className="size-5 shrink-0 text-brand-600" aria-hidden />
              <div className="min-w-0 flex-1 basis-48">
                <div className="flex flex-wrap items-center gap-2">
                  <span className="font-medium">{printer.name}</span>
                  {!printer.is_enabled && (
                    <Badge tone="gray">{t('receipt:network.disabled')}</Badge>
                  )}
                </div>
                <div className="text-xs text-slate-500 dark:text-slate-400">
                  {printer.host}:{printer.port} · {printer.paper} mm ·{' '}
                  {t(`receipt:network.roles.${printer.role}`)}
                </div>
              </div>
              <div className="ml-auto flex gap-1">
                <Button
                  variant="outline"
                  size="sm"
                  onClick={() => void test(printer)}
                  loading={testing === printer.id}
                  disabled={!printer.is_enabled || testing !== null}
                >
                  <Printer className="size-4" aria-hidden />
                  {t('receipt:network.testPrint')}
                </Button>
                <Button
                  variant="ghost"
                  size="sm"
                  aria-label={t('receipt:network.edit')}
                  onClick={() => setEditing(printer)}
                >
                  <Pencil className="size-4" aria-hidden />
                </Button>
                <Button
                  variant="ghost"
                  size="sm"
                  aria-label={t('receipt:network.remove')}
                  onClick={() => setRemoving(printer)}
                >
                  <Trash2 className="size-4" aria-hidden />
                </Button>
              </div>
            </li>
          ))}
        </ul>
      )}
      {editing && (
        <PrinterDialog
          printer={editing === 'new' ? null : editing}
          onClose={() => setEditing(null)}
        />
      )}
      <ConfirmDialog
        open={removing !== null}
        title={t('receipt:network.removeConfirm', { name: removing?.name ?? '' })}
        confirmLabel={t('receipt:network.remove')}
        tone="danger"
        onConfirm={remove}
        onClose={() => setRemoving(null)}
      />
    </Card>
  );
}

function PrinterDialog({
  printer,
  onClose,
}: {
  printer: NetworkPrinter | null;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [form, setForm] = useState<Form>(printer ? formOf(printer) : emptyForm);
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [saving, setSaving] = useState(false);
  const change = <K extends keyof Form>(key: K, value: Form[K]) =>
    setForm((current) => ({ ...current, [key]: value }));

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const body = { ...form, port: Number(form.port.replace(/\D/g, '')) || 0 };
    const options = {
      preserveScroll: true,
      onStart: () => setSaving(true),
      onFinish: () => setSaving(false),
      onSuccess: () => onClose(),
      onError: (found: Record<string, string>) => setErrors(found),
    };
    if (printer) router.put(`/settings/printers/${printer.id}`, body, options);
    else router.post('/settings/printers', body, options);
  };

  return (
    <Dialog
      open
      onClose={onClose}
      dismissible={!saving}
      title={printer ? t('receipt:network.edit') : t('receipt:network.add')}
      footer={
        <Button type="submit" form="network-printer-form" className="w-full" loading={saving}>
          {t('common:actions.save')}
        </Button>
      }
    >
      <form id="network-printer-form" onSubmit={submit} noValidate className="flex flex-col gap-4">
        <Field label={t('receipt:network.name')} error={translateError(errors.name)}>
          {({ id, invalid, describedBy }) => (
            <TextInput
              id={id}
              maxLength={40}
              value={form.name}
              onChange={(event) => change('name', event.target.value)}
              invalid={invalid}
              aria-describedby={describedBy}
              data-autofocus
            />
          )}
        </Field>
        <div className="grid grid-cols-[1fr_6rem] gap-3">
          <Field
            label={t('receipt:network.host')}
            hint={t('receipt:network.hostHint')}
            error={translateError(errors.host)}
          >
            {({ id, invalid, describedBy }) => (
              <TextInput
                id={id}
                inputMode="decimal"
                autoComplete="off"
                value={form.host}
                placeholder="192.168.1.50"
                onChange={(event) => change('host', event.target.value)}
                invalid={invalid}
                aria-describedby={describedBy}
              />
            )}
          </Field>
          <Field label={t('receipt:network.port')} error={translateError(errors.port)}>
            {({ id, invalid, describedBy }) => (
              <TextInput
                id={id}
                inputMode="numeric"
                value={form.port}
                onChange={(event) => change('port', event.target.value)}
                invalid={invalid}
                aria-describedby={describedBy}
              />
            )}
          </Field>
        </div>
        <div className="flex items-center justify-between gap-3">
          <span className="text-sm font-medium">{t('receipt:network.paper')}</span>
          <SegmentedControl
            label={t('receipt:network.paper')}
            value={form.paper}
            onChange={(value) => change('paper', value)}
            options={(['58', '80'] as const).map((each) => ({
              value: each,
              label: t(`receipt:printer.paperSize.${each}`),
            }))}
          />
        </div>
        <Field label={t('receipt:network.role')}>
          {({ id }) => (
            <Select
              id={id}
              value={form.role}
              onChange={(event) => change('role', event.target.value as PrinterRoleSetting)}
            >
              {(['both', 'receipt', 'checker'] as const).map((role) => (
                <option key={role} value={role}>
                  {t(`receipt:network.roles.${role}`)}
                </option>
              ))}
            </Select>
          )}
        </Field>
        <Switch
          checked={form.is_enabled}
          onChange={(value) => change('is_enabled', value)}
          label={t('receipt:network.enabled')}
        />
      </form>
    </Dialog>
  );
}
