import { Link, router, usePage } from '@inertiajs/react';
import { Plus, Search, UtensilsCrossed, X } from 'lucide-react';
import { useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card, EmptyState } from '@/components/ui/card';
import { Chip, Switch, TextInput } from '@/components/ui/inputs';
import { ItemTile } from '@/components/ui/item-tile';
import { MenuFrame } from '@/components/menu/menu-frame';
import { send } from '@/components/menu/requests';
import type { Category, MenuItem } from '@/components/menu/types';
import { cn } from '@/lib/cn';
import { categoryColor } from '@/lib/colors';
import { formatPriceRange, normalizeSearch } from '@/lib/format';
import { useSharedProps } from '@/lib/page-props';

type Props = {
  categories: Category[];
  items: MenuItem[];
  canSetAvailability: boolean;
};

function addressCategory(url: string, categories: Category[]): number | null {
  const wanted = Number(new URLSearchParams(url.split('?')[1] ?? '').get('category'));
  return categories.some((category) => category.id === wanted) ? wanted : null;
}

function matches(item: MenuItem, query: string): boolean {
  if (query === '') return true;
  return (
    normalizeSearch(item.name).includes(query) ||
    normalizeSearch(item.description ?? '').includes(query)
  );
}

export default function Items() {
  const { t } = useTranslation('menu');
  const { url, props } = usePage<Props>();
  const { categories, items, canSetAvailability } = props;
  const { outlet } = useSharedProps();
  const [filter, setFilter] = useState<number | null>(() => addressCategory(url, categories));
  const [query, setQuery] = useState('');
  // Switched rows show their new state at once; the answer's props take over when it arrives.
  const [pending, setPending] = useState<Record<number, boolean>>({});

  const byId = useMemo(
    () => new Map(categories.map((category) => [category.id, category])),
    [categories],
  );
  const counts = useMemo(() => {
    const perCategory = new Map<number, number>();
    for (const item of items) {
      if (item.category_id !== null)
        perCategory.set(item.category_id, (perCategory.get(item.category_id) ?? 0) + 1);
    }
    return perCategory;
  }, [items]);

  const soldOut = (item: MenuItem) => pending[item.id] ?? item.sold_out;
  const soldOutCount = items.filter(soldOut).length;
  const normalized = normalizeSearch(query);
  const shown = items.filter(
    (item) => (filter === null || item.category_id === filter) && matches(item, normalized),
  );

  const groups = useMemo(() => {
    if (filter !== null) return null;
    const sections = categories.map((category) => ({
      key: String(category.id),
      category: category as Category | null,
      items: shown.filter((item) => item.category_id === category.id),
    }));
    const orphans = shown.filter(
      (item) => item.category_id === null || !byId.has(item.category_id),
    );
    sections.push({ key: 'none', category: null, items: orphans });
    return sections.filter((section) => section.items.length > 0);
  }, [filter, categories, shown, byId]);

  // A second switch of the same row before the first answer keeps the newer state shown.
  const latestSwitch = useRef<Record<number, number>>({});
  const setAvailable = (item: MenuItem, available: boolean) => {
    const ticket = (latestSwitch.current[item.id] ?? 0) + 1;
    latestSwitch.current[item.id] = ticket;
    setPending((current) => ({ ...current, [item.id]: !available }));
    send(
      available ? 'delete' : 'post',
      `/menu/items/${item.id}/sold-out`,
      {},
      {
        only: ['items'],
        async: true,
        // The reload brings back what the server really holds.
        onFailure: () => router.reload({ only: ['items'] }),
        onFinish: () => {
          if (latestSwitch.current[item.id] !== ticket) return;
          setPending((current) => {
            const rest = { ...current };
            delete rest[item.id];
            return rest;
          });
        },
      },
    );
  };

  const addHref = filter === null ? '/menu/items/create' : `/menu/items/create?category=${filter}`;
  const clearFilters = () => {
    setFilter(null);
    setQuery('');
  };

  const row = (item: MenuItem) => {
    const category = item.category_id === null ? undefined : byId.get(item.category_id);
    const variants = item.variants?.length ?? 0;
    const groupsText = (item.modifier_groups ?? []).map((group) => group.name).join(', ');
    const isSoldOut = soldOut(item);
    return (
      <li
        key={item.id}
        data-item={item.id}
        data-sold-out={isSoldOut || undefined}
        className="grid grid-cols-[3rem_minmax(0,1fr)_auto] items-center gap-x-3 px-4 py-3 sm:grid-cols-[3rem_minmax(0,1fr)_auto_auto]"
      >
        <ItemTile
          name={item.name}
          photoUrl={item.photo_url}
          color={category?.color}
          className={cn(
            'row-span-2 size-12 text-sm sm:row-span-1',
            isSoldOut && 'opacity-50 grayscale',
          )}
        />
        <div className="col-start-2 min-w-0">
          <div className="flex flex-wrap items-center gap-1.5">
            <Link
              href={`/menu/items/${item.id}/edit`}
              className="truncate font-semibold hover:text-brand-700 hover:underline dark:hover:text-brand-100"
            >
              {item.name}
            </Link>
            {isSoldOut && <Badge tone="red">{t('items.soldOut')}</Badge>}
            {!item.is_active && <Badge tone="gray">{t('items.hidden')}</Badge>}
          </div>
          <p className="truncate text-xs text-slate-600 dark:text-slate-400">
            {[
              category?.name ?? t('items.noCategory'),
              variants > 0 ? t('items.variants', { count: variants }) : null,
              groupsText || null,
            ]
              .filter(Boolean)
              .join(' · ')}
          </p>
        </div>
        <p className="col-start-2 row-start-2 text-sm font-semibold tabular-nums sm:col-start-3 sm:row-start-1">
          {formatPriceRange(item)}
        </p>
        {canSetAvailability && (
          <div className="col-start-3 row-span-2 row-start-1 sm:col-start-4 sm:row-span-1">
            <Switch
              checked={!isSoldOut}
              onChange={(available) => setAvailable(item, available)}
              label={
                <span className="sr-only">
                  {t('items.available', { item: item.name, outlet: outlet?.name ?? '' })}
                </span>
              }
            />
          </div>
        )}
      </li>
    );
  };

  const list = () => {
    if (categories.length === 0) {
      return (
        <EmptyState
          icon={<UtensilsCrossed className="size-10" />}
          title={t('items.noCategories.title')}
          text={t('items.noCategories.text')}
          action={
            <Button onClick={() => router.visit('/menu/categories?new=1')}>
              {t('items.noCategories.action')}
            </Button>
          }
        />
      );
    }
    if (items.length === 0) {
      return (
        <EmptyState
          icon={<UtensilsCrossed className="size-10" />}
          title={t('items.noItems.title')}
          text={t('items.noItems.text')}
          action={
            <Button onClick={() => router.visit(addHref)}>
              <Plus className="size-4" aria-hidden="true" />
              {t('items.add')}
            </Button>
          }
        />
      );
    }
    if (shown.length === 0) {
      return (
        <EmptyState
          icon={<Search className="size-10" />}
          title={t('items.noMatch.title')}
          text={
            query.trim() !== ''
              ? t('items.noMatch.query', { query: query.trim() })
              : t('items.noMatch.category')
          }
          action={
            <Button variant="outline" onClick={clearFilters}>
              {t('items.noMatch.clear')}
            </Button>
          }
        />
      );
    }
    if (groups === null) {
      return (
        <Card>
          <ul className="divide-y divide-slate-100 dark:divide-slate-800">{shown.map(row)}</ul>
        </Card>
      );
    }
    return (
      <div className="flex flex-col gap-5">
        {groups.map((section) => (
          <section key={section.key} aria-label={section.category?.name ?? t('items.noCategory')}>
            <h2 className="mb-2 flex items-center gap-2 px-1 text-sm font-semibold text-slate-700 dark:text-slate-200">
              <span
                aria-hidden="true"
                className={cn('size-2.5 rounded-full', categoryColor(section.category?.color).dot)}
              />
              {section.category?.name ?? t('items.noCategory')}
              <span className="font-normal text-slate-500">{section.items.length}</span>
            </h2>
            <Card>
              <ul className="divide-y divide-slate-100 dark:divide-slate-800">
                {section.items.map(row)}
              </ul>
            </Card>
          </section>
        ))}
      </div>
    );
  };

  return (
    <MenuFrame
      action={
        <Button onClick={() => router.visit(addHref)}>
          <Plus className="size-4" aria-hidden="true" />
          {t('items.add')}
        </Button>
      }
    >
      {categories.length > 0 && items.length > 0 && (
        <div className="mb-4 flex flex-col gap-3">
          <div className="relative">
            <Search
              className="pointer-events-none absolute top-1/2 left-3.5 size-4 -translate-y-1/2 text-slate-400"
              aria-hidden="true"
            />
            <TextInput
              type="search"
              aria-label={t('items.search')}
              placeholder={t('items.search')}
              value={query}
              onChange={(event) => setQuery(event.target.value)}
              className="pl-10"
            />
            {query !== '' && (
              <button
                type="button"
                onClick={() => setQuery('')}
                aria-label={t('common:actions.clear')}
                className="absolute top-1/2 right-2 -translate-y-1/2 rounded-lg p-1.5 text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-800"
              >
                <X className="size-4" />
              </button>
            )}
          </div>
          <div
            role="group"
            aria-label={t('items.filterLabel')}
            className="-mx-4 flex gap-2 overflow-x-auto px-4 pb-1 sm:mx-0 sm:flex-wrap sm:px-0"
          >
            <Chip selected={filter === null} onClick={() => setFilter(null)}>
              {t('items.all')}
              <span className="tabular-nums opacity-75">{items.length}</span>
            </Chip>
            {categories.map((category) => (
              <Chip
                key={category.id}
                selected={filter === category.id}
                onClick={() => setFilter(filter === category.id ? null : category.id)}
              >
                <span
                  aria-hidden="true"
                  className={cn('size-2.5 rounded-full', categoryColor(category.color).dot)}
                />
                {category.name}
                <span className="tabular-nums opacity-75">{counts.get(category.id) ?? 0}</span>
              </Chip>
            ))}
          </div>
          {canSetAvailability && (
            <div className="flex flex-wrap items-center gap-x-3 gap-y-1 text-sm">
              <span className="text-slate-600 dark:text-slate-400">
                {t('items.availabilityAt')}{' '}
                <strong className="font-semibold text-slate-900 dark:text-slate-100">
                  {outlet?.name}
                </strong>
              </span>
              {soldOutCount > 0 && (
                <span
                  data-testid="sold-out-count"
                  className="font-semibold text-red-600 dark:text-red-400"
                >
                  {t('items.soldOutCount', { count: soldOutCount })}
                </span>
              )}
            </div>
          )}
        </div>
      )}
      {list()}
    </MenuFrame>
  );
}
