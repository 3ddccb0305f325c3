import { Plus, Store } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { OutletDialog } from '@/components/settings/outlet-dialog';
import type { OutletRecord } from '@/components/settings/outlet-form';
import { SettingsFrame } from '@/components/settings/settings-frame';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { formatPercent } from '@/lib/format';
import { formatPhone } from '@/lib/phone';

type Props = { allOutlets: OutletRecord[] };

export default function Outlets({ allOutlets }: Props) {
  const { t, i18n } = useTranslation('settings');
  const [editing, setEditing] = useState<null | 'new' | number>(null);
  const edited = typeof editing === 'number' ? allOutlets.find((o) => o.id === editing) : null;

  const charges = (outlet: OutletRecord) =>
    [
      outlet.tax_enabled &&
        `${outlet.tax_name} ${formatPercent(outlet.tax_rate_bps, i18n.language)}`,
      outlet.service_charge_enabled &&
        t('outlets.service', {
          rate: formatPercent(outlet.service_charge_rate_bps, i18n.language),
        }),
    ]
      .filter(Boolean)
      .join(' · ') || t('outlets.noCharges');

  return (
    <SettingsFrame title={t('sections.outlets.label')}>
      <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
        <h2 className="text-lg font-semibold">{t('sections.outlets.label')}</h2>
        <Button onClick={() => setEditing('new')} data-testid="outlet-add">
          <Plus className="size-4" />
          {t('outlets.add')}
        </Button>
      </div>
      <Card className="divide-y divide-slate-100 overflow-hidden dark:divide-slate-800">
        {allOutlets.map((outlet) => (
          <button
            key={outlet.id}
            type="button"
            data-outlet={outlet.name}
            aria-label={t('outlets.edit', { name: outlet.name })}
            onClick={() => setEditing(outlet.id)}
            className="flex w-full items-start gap-3 px-4 py-3.5 text-left hover:bg-slate-50 dark:hover:bg-slate-800/60"
          >
            <Store className="mt-0.5 size-5 shrink-0 text-slate-400" />
            <div className="min-w-0 flex-1">
              <div className="flex flex-wrap items-center gap-1.5">
                <span className="font-semibold">{outlet.name}</span>
                {!outlet.is_active && <Badge tone="gray">{t('outlets.inactive')}</Badge>}
              </div>
              <p className="truncate text-sm text-slate-500 dark:text-slate-400">
                {outlet.address.trim() || t('outlets.noAddress')}
              </p>
              <div className="mt-2 flex flex-wrap items-center gap-1.5">
                <Badge tone={outlet.tax_enabled || outlet.service_charge_enabled ? 'blue' : 'gray'}>
                  <span data-testid="outlet-charges">{charges(outlet)}</span>
                </Badge>
                {outlet.checker_enabled && <Badge tone="amber">{t('outlets.checker')}</Badge>}
                {!outlet.kitchen_enabled && !outlet.checker_enabled && (
                  <Badge tone="orange">{t('outlets.noKitchen')}</Badge>
                )}
                {outlet.phone && (
                  <span className="text-xs text-slate-500 dark:text-slate-400">
                    {formatPhone(outlet.phone)}
                  </span>
                )}
              </div>
            </div>
          </button>
        ))}
      </Card>
      <p className="mt-4 text-sm text-slate-500 dark:text-slate-400">{t('outlets.footnote')}</p>
      {editing !== null && (editing === 'new' || edited) && (
        <OutletDialog
          key={String(editing)}
          outlet={edited ?? null}
          onClose={() => setEditing(null)}
        />
      )}
    </SettingsFrame>
  );
}
