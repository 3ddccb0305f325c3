import { useTranslation } from 'react-i18next';
import type { OutletForm } from '@/components/settings/outlet-form';
import { rateToBps } from '@/components/settings/rates';
import { Card } from '@/components/ui/card';
import { formatMoney, formatPercent } from '@/lib/format';
import { translateError } from '@/lib/i18n';
import { compute, outletCharges } from '@/lib/pricing';

const EXAMPLE_PRICE = 100_000;

/** One item of 100,000 priced exactly as the register would at the form's current settings. */
export function ExampleOrder({ form }: { form: OutletForm }) {
  const { t, i18n } = useTranslation('settings');
  const language = i18n.language;
  const taxBps = rateToBps(form.tax_rate);
  const serviceBps = rateToBps(form.service_charge_rate);
  const priced = compute(
    [{ basePrice: EXAMPLE_PRICE, modifierDeltas: [], quantity: 1 }],
    null,
    outletCharges({
      tax_enabled: form.tax_enabled,
      tax_rate_bps: taxBps,
      service_charge_enabled: form.service_charge_enabled,
      service_charge_rate_bps: serviceBps,
    }),
  );
  const taxName = form.tax_name.trim() || 'PB1';
  const rows: [string, string][] = [];
  if (priced.ok) {
    rows.push([t('outlets.subtotal'), formatMoney(priced.value.subtotal)]);
    if (form.service_charge_enabled)
      rows.push([
        t('outlets.serviceLine', { rate: formatPercent(serviceBps, language) }),
        formatMoney(priced.value.serviceChargeAmount),
      ]);
    if (form.tax_enabled)
      rows.push([
        t('outlets.taxLine', { name: taxName, rate: formatPercent(taxBps, language) }),
        formatMoney(priced.value.taxAmount),
      ]);
  }
  return (
    <Card className="bg-slate-50 p-4 dark:bg-slate-950" data-testid="example-order">
      <h3 className="mb-3 text-sm font-semibold">
        {t('outlets.example')} · {formatMoney(EXAMPLE_PRICE)}
      </h3>
      {!priced.ok ? (
        <p className="text-sm text-red-600 dark:text-red-400">{translateError(priced.error)}</p>
      ) : (
        <>
          {!form.tax_enabled && !form.service_charge_enabled ? (
            <p className="text-sm text-slate-600 dark:text-slate-400">
              {t('outlets.nothingAdded')}
            </p>
          ) : (
            <dl className="flex flex-col gap-1 text-sm">
              {rows.map(([label, value]) => (
                <div key={label} className="flex justify-between gap-3">
                  <dt className="text-slate-600 dark:text-slate-400">{label}</dt>
                  <dd className="tabular-nums">{value}</dd>
                </div>
              ))}
              <div className="mt-1 flex justify-between gap-3 border-t border-slate-200 pt-2 font-semibold dark:border-slate-700">
                <dt>{t('outlets.total')}</dt>
                <dd className="tabular-nums" data-testid="example-total">
                  {formatMoney(priced.value.total)}
                </dd>
              </div>
            </dl>
          )}
          {form.tax_enabled && form.service_charge_enabled && (
            <p className="mt-3 text-xs text-slate-500 dark:text-slate-400">
              {t('outlets.taxAfterService', { tax: taxName })}
            </p>
          )}
        </>
      )}
    </Card>
  );
}
