import { router } from '@inertiajs/react';
import { type FormEvent, type ReactNode, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ExampleOrder } from '@/components/settings/example-order';
import { routeErrors } from '@/components/settings/form-errors';
import {
  firstNumberInput,
  newOutletForm,
  outletBody,
  type OutletForm,
  outletForm,
  type OutletRecord,
} from '@/components/settings/outlet-form';
import { rateInput } from '@/components/settings/rates';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { PhoneRow, TextRow } from '@/components/ui/form-row';
import { Field, Switch, TextArea } from '@/components/ui/inputs';
import { translateError } from '@/lib/i18n';
import { normalizePhone } from '@/lib/phone';

const FIELDS = [
  'name',
  'address',
  'phone',
  'receipt_footer',
  'tax_name',
  'tax_rate_bps',
  'service_charge_rate_bps',
  'first_order_number',
] as const;

/** Which server field each form field's error belongs to. */
const errorField: Partial<Record<keyof OutletForm, string>> = {
  tax_rate: 'tax_rate_bps',
  service_charge_rate: 'service_charge_rate_bps',
};

function SwitchRow({
  label,
  hint,
  checked,
  onChange,
  testId,
  children,
}: {
  label: string;
  hint?: string;
  checked: boolean;
  onChange: (value: boolean) => void;
  testId?: string;
  children?: ReactNode;
}) {
  const id = useId();
  return (
    <div
      className="flex flex-col gap-3 rounded-xl border border-slate-200 px-3.5 py-3 dark:border-slate-700"
      data-testid={testId}
    >
      <div className="flex items-center justify-between gap-3">
        <div className="min-w-0">
          <label htmlFor={id} className="text-sm font-medium">
            {label}
          </label>
          {hint && <p className="text-xs text-slate-500 dark:text-slate-400">{hint}</p>}
        </div>
        <Switch id={id} checked={checked} onChange={onChange} />
      </div>
      {checked && children}
    </div>
  );
}

export function OutletDialog({
  outlet,
  onClose,
}: {
  outlet: OutletRecord | null;
  onClose: () => void;
}) {
  const { t, i18n } = useTranslation('settings');
  const [form, setForm] = useState<OutletForm>(() =>
    outlet ? outletForm(outlet, i18n.language) : newOutletForm(i18n.language),
  );
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [phoneLeft, setPhoneLeft] = useState(false);
  const [processing, setProcessing] = useState(false);

  const update = <K extends keyof OutletForm>(key: K, value: OutletForm[K]) => {
    setForm((current) => ({ ...current, [key]: value }));
    const field = errorField[key] ?? key;
    if (errors[field]) setErrors(({ [field]: _gone, ...rest }) => rest);
  };

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (processing) return;
    const options = {
      preserveScroll: true,
      onStart: () => setProcessing(true),
      onFinish: () => setProcessing(false),
      onSuccess: () => onClose(),
      onError: (server: Record<string, string>) => setErrors(routeErrors(server, FIELDS)),
    };
    if (outlet) router.put(`/settings/outlets/${outlet.id}`, outletBody(form), options);
    else router.post('/settings/outlets', outletBody(form), options);
  };

  const error = (field: string) => translateError(errors[field]);
  const phone = form.phone.trim();
  const phoneError =
    error('phone') ||
    (phoneLeft && phone !== '' && normalizePhone(phone) === null ? t('phoneInvalid') : '');

  return (
    <Dialog
      open
      onClose={onClose}
      size="2xl"
      dismissible={!processing}
      title={outlet ? t('outlets.editTitle') : t('outlets.addTitle')}
      footer={
        <>
          <Button variant="outline" onClick={onClose} disabled={processing}>
            {t('common:actions.cancel')}
          </Button>
          <Button onClick={() => submit()} loading={processing} data-testid="outlet-save">
            {outlet ? t('common:actions.save') : t('outlets.add')}
          </Button>
        </>
      }
    >
      <form onSubmit={submit} noValidate className="flex flex-col gap-5" data-testid="outlet-form">
        <div className="grid gap-5 sm:grid-cols-2">
          <TextRow
            label={t('outlets.name')}
            error={error('name')}
            maxLength={60}
            value={form.name}
            onChange={(event) => update('name', event.target.value)}
            data-autofocus={outlet ? undefined : true}
          />
          <PhoneRow
            label={t('outlets.phone')}
            error={phoneError}
            value={form.phone}
            onChange={(event) => update('phone', event.target.value)}
            onBlur={() => setPhoneLeft(true)}
          />
        </div>
        <Field label={t('outlets.address')} error={error('address')}>
          {({ id, invalid, describedBy }) => (
            <TextArea
              id={id}
              rows={2}
              className="min-h-16"
              maxLength={200}
              value={form.address}
              onChange={(event) => update('address', event.target.value)}
              invalid={invalid}
              aria-describedby={describedBy}
            />
          )}
        </Field>

        <div className="grid gap-5 md:grid-cols-[minmax(0,1fr)_16rem]">
          <div className="flex flex-col gap-3">
            <SwitchRow
              label={t('outlets.tax')}
              checked={form.tax_enabled}
              onChange={(value) => update('tax_enabled', value)}
              testId="outlet-tax"
            >
              <div className="grid grid-cols-2 gap-3">
                <TextRow
                  label={t('outlets.taxName')}
                  error={error('tax_name')}
                  maxLength={12}
                  value={form.tax_name}
                  onChange={(event) => update('tax_name', event.target.value)}
                />
                <TextRow
                  label={t('outlets.taxRate')}
                  error={error('tax_rate_bps')}
                  inputMode="decimal"
                  value={form.tax_rate}
                  onChange={(event) => update('tax_rate', rateInput(event.target.value))}
                />
              </div>
            </SwitchRow>
            <SwitchRow
              label={t('outlets.serviceCharge')}
              checked={form.service_charge_enabled}
              onChange={(value) => update('service_charge_enabled', value)}
              testId="outlet-service"
            >
              <TextRow
                label={t('outlets.serviceRate')}
                error={error('service_charge_rate_bps')}
                inputMode="decimal"
                className="max-w-40"
                value={form.service_charge_rate}
                onChange={(event) => update('service_charge_rate', rateInput(event.target.value))}
              />
            </SwitchRow>
          </div>
          <ExampleOrder form={form} />
        </div>
        {/* A refused rate of a switched-off charge still has to be shown somewhere. */}
        {!form.tax_enabled && error('tax_rate_bps') && (
          <p className="text-sm text-red-600 dark:text-red-400">{`${t('outlets.taxRate')}: ${error('tax_rate_bps')}`}</p>
        )}
        {!form.service_charge_enabled && error('service_charge_rate_bps') && (
          <p className="text-sm text-red-600 dark:text-red-400">
            {`${t('outlets.serviceRate')}: ${error('service_charge_rate_bps')}`}
          </p>
        )}

        <div className="flex flex-col gap-3">
          <SwitchRow
            label={t('outlets.kitchen')}
            hint={t('outlets.kitchenHint')}
            checked={form.kitchen_enabled}
            onChange={(value) => update('kitchen_enabled', value)}
          />
          <SwitchRow
            label={t('outlets.checkerPrinting')}
            checked={form.checker_enabled}
            onChange={(value) => update('checker_enabled', value)}
          />
          <SwitchRow
            label={t('outlets.randomNumbers')}
            checked={form.random_order_numbers}
            onChange={(value) => update('random_order_numbers', value)}
          />
          {!form.random_order_numbers && (
            <TextRow
              label={t('outlets.firstNumber')}
              error={error('first_order_number')}
              hint={t('outlets.firstNumberHint', { first: form.first_order_number || '0' })}
              inputMode="numeric"
              className="max-w-40"
              value={form.first_order_number}
              onChange={(event) =>
                update('first_order_number', firstNumberInput(event.target.value))
              }
            />
          )}
          {form.random_order_numbers && error('first_order_number') && (
            <p className="text-sm text-red-600 dark:text-red-400">{error('first_order_number')}</p>
          )}
        </div>

        <div className="flex flex-col gap-3">
          <SwitchRow
            label={t('outlets.paymentDetails')}
            checked={form.receipt_payment_details}
            onChange={(value) => update('receipt_payment_details', value)}
          />
          <Field
            label={t('outlets.receiptFooter')}
            hint={t('outlets.receiptFooterHint')}
            error={error('receipt_footer')}
          >
            {({ id, invalid, describedBy }) => (
              <TextArea
                id={id}
                rows={2}
                className="min-h-16"
                maxLength={200}
                value={form.receipt_footer}
                onChange={(event) => update('receipt_footer', event.target.value)}
                invalid={invalid}
                aria-describedby={describedBy}
              />
            )}
          </Field>
        </div>
        <button type="submit" hidden />
      </form>
    </Dialog>
  );
}
