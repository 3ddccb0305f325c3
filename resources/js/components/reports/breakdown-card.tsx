import { useTranslation } from 'react-i18next';
import { Card } from '@/components/ui/card';
import { cn } from '@/lib/cn';
import { sourceDotColor } from '@/lib/colors';
import { formatMoney, paymentLabel, sourceLabel } from '@/lib/format';
import { shareOf, type PaymentMethodRow, type SourceRow } from '@/lib/report';

type Line = {
  key: string;
  label: string;
  amount: number;
  count: number;
  dot?: string;
  details?: { key: string; label: string; amount: number; count: number }[];
};

const DETAIL_NAMESPACE: Record<string, string> = {
  ewallet: 'ewallets',
  card: 'cardTypes',
  marketplace: 'sources',
};

function Bar({ percent }: { percent: number }) {
  return (
    <div className="mt-1.5 h-1.5 rounded-full bg-slate-100 dark:bg-slate-800">
      <div className="h-full rounded-full bg-brand-500" style={{ width: `${percent}%` }} />
    </div>
  );
}

function Breakdown({
  title,
  lines,
  countKey,
  testId,
}: {
  title: string;
  lines: Line[];
  countKey: string;
  testId: string;
}) {
  const { t, i18n } = useTranslation('reports');
  const total = lines.reduce((sum, line) => sum + Math.max(0, line.amount), 0);
  return (
    <Card className="p-4" data-testid={testId}>
      <h2 className="font-semibold">{title}</h2>
      {lines.length === 0 ? (
        <p className="mt-2 text-sm text-slate-500 dark:text-slate-400">{t('best.empty')}</p>
      ) : (
        <ul className="mt-2 space-y-3 text-sm">
          {lines.map((line) => {
            const share = shareOf(line.amount, total, i18n.language);
            return (
              <li key={line.key} data-testid="breakdown-row">
                <div className="flex items-baseline justify-between gap-3">
                  <span className="flex min-w-0 items-center gap-2 font-medium">
                    {line.dot && (
                      <span
                        aria-hidden="true"
                        className={cn('size-2.5 shrink-0 rounded-full', line.dot)}
                      />
                    )}
                    <span className="truncate">{line.label}</span>
                  </span>
                  <span className="tabular-nums">{formatMoney(line.amount)}</span>
                </div>
                <Bar percent={share.bar} />
                <p className="mt-1 text-xs text-slate-500 dark:text-slate-400" data-testid="share">
                  {share.text} · {t(countKey, { count: line.count })}
                </p>
                {line.details && line.details.length > 0 && (
                  <ul className="mt-2 space-y-1 border-l-2 border-slate-100 pl-3 dark:border-slate-800">
                    {line.details.map((detail) => (
                      <li
                        key={detail.key}
                        data-testid="breakdown-detail"
                        className="flex items-baseline justify-between gap-3 text-xs"
                      >
                        <span>
                          {detail.label}{' '}
                          <span className="text-slate-500 dark:text-slate-400">
                            {shareOf(detail.amount, total, i18n.language).text} ·{' '}
                            {t(countKey, { count: detail.count })}
                          </span>
                        </span>
                        <span className="tabular-nums">{formatMoney(detail.amount)}</span>
                      </li>
                    ))}
                  </ul>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </Card>
  );
}

export function PaymentMethodsCard({ rows }: { rows: PaymentMethodRow[] }) {
  const { t } = useTranslation(['reports', 'common']);
  const lines: Line[] = rows.map((row) => {
    const namespace = DETAIL_NAMESPACE[row.method];
    return {
      key: row.method,
      label: paymentLabel(t, { method: row.method }),
      amount: row.amount,
      count: row.count,
      details: namespace
        ? row.details
            .filter((detail) => detail.detail !== null)
            .map((detail) => ({
              key: detail.detail!,
              label: t(`common:${namespace}.${detail.detail}`, { defaultValue: detail.detail! }),
              amount: detail.amount,
              count: detail.count,
            }))
        : [],
    };
  });
  return (
    <Breakdown
      title={t('payments.title')}
      lines={lines}
      countKey="payments.count"
      testId="payment-methods"
    />
  );
}

export function SourcesCard({ rows }: { rows: SourceRow[] }) {
  const { t } = useTranslation(['reports', 'common']);
  const lines: Line[] = rows.map((row) => ({
    key: `${row.source_code ?? ''}:${row.source_name}`,
    label: sourceLabel(t, { code: row.source_code, name: row.source_name }),
    amount: row.amount,
    count: row.count,
    dot: sourceDotColor(row.source_code),
  }));
  return (
    <Breakdown title={t('sources.title')} lines={lines} countKey="sources.count" testId="sources" />
  );
}
