import { Search, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Chip, TextInput } from '@/components/ui/inputs';
import { FILTERS, type OrderFilter } from '@/components/orders/order-rules';
import { cn } from '@/lib/cn';

export function OrderSearch({
  value,
  onChange,
}: {
  value: string;
  onChange: (value: string) => void;
}) {
  const { t } = useTranslation('orders');
  return (
    <div className="relative">
      <Search
        className="pointer-events-none absolute top-1/2 left-3.5 size-4 -translate-y-1/2 text-slate-400"
        aria-hidden="true"
      />
      <TextInput
        type="search"
        value={value}
        onChange={(event) => onChange(event.target.value)}
        aria-label={t('search.label')}
        placeholder={t('search.placeholder')}
        className="pr-10 pl-10 [&::-webkit-search-cancel-button]:hidden"
        enterKeyHint="search"
        autoComplete="off"
      />
      {value !== '' && (
        <button
          type="button"
          onClick={() => onChange('')}
          aria-label={t('common:actions.clear')}
          className="absolute top-1/2 right-2 flex size-8 -translate-y-1/2 items-center justify-center rounded-lg text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-800"
        >
          <X className="size-4" />
        </button>
      )}
    </div>
  );
}

export function FilterChips({
  value,
  counts,
  onChange,
}: {
  value: OrderFilter;
  counts: Record<OrderFilter, number>;
  onChange: (filter: OrderFilter) => void;
}) {
  const { t } = useTranslation('orders');
  return (
    <div
      role="group"
      aria-label={t('filters.label')}
      className="-mx-4 flex gap-2 overflow-x-auto px-4 pb-1 sm:mx-0 sm:flex-wrap sm:px-0"
    >
      {FILTERS.map((filter) => (
        <Chip
          key={filter}
          selected={filter === value}
          onClick={() => onChange(filter)}
          className="shrink-0"
        >
          <span data-filter={filter}>{t(`filters.${filter}`)}</span>
          <span
            data-testid={`count-${filter}`}
            className={cn(
              'rounded-full px-1.5 text-xs tabular-nums',
              filter === value ? 'bg-white/20' : 'bg-slate-100 dark:bg-slate-800',
            )}
          >
            {counts[filter]}
          </span>
        </Chip>
      ))}
    </div>
  );
}
