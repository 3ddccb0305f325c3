import { Search, UtensilsCrossed } from 'lucide-react';
import { memo, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { MenuCategory, MenuItem } from '@/components/pos/menu-types';
import { EmptyState } from '@/components/ui/card';
import { Chip } from '@/components/ui/inputs';
import { ItemTile } from '@/components/ui/item-tile';
import { cn } from '@/lib/cn';
import { formatMoney, normalizeSearch, priceRange } from '@/lib/format';

type Props = {
  categories: MenuCategory[];
  items: MenuItem[];
  /** Quantity of each item already in the cart, by item id. */
  inCart: Map<number, number>;
  onPick: (item: MenuItem) => void;
};

type Section = { category: MenuCategory | null; items: MenuItem[] };

export function MenuGrid({ categories, items, inCart, onPick }: Props) {
  const { t } = useTranslation('pos');
  const [query, setQuery] = useState('');
  const [categoryId, setCategoryId] = useState<number | null>(null);

  // The normalised text of each item is worked out once per menu, not on every key press.
  const searchable = useMemo(
    () =>
      items.map((item) => ({
        item,
        text: normalizeSearch(`${item.name} ${item.description ?? ''}`),
      })),
    [items],
  );
  const colorOf = useMemo(
    () => new Map(categories.map((category) => [category.id, category.color ?? null])),
    [categories],
  );
  const chips = useMemo(() => {
    const used = new Set(items.map((item) => item.category_id));
    return categories.filter((category) => used.has(category.id));
  }, [categories, items]);

  const sections: Section[] = useMemo(() => {
    const needle = normalizeSearch(query);
    if (needle !== '') {
      return [
        {
          category: null,
          items: searchable.filter((s) => s.text.includes(needle)).map((s) => s.item),
        },
      ];
    }
    if (categoryId !== null) {
      return [{ category: null, items: items.filter((item) => item.category_id === categoryId) }];
    }
    const byCategory = new Map<number, MenuItem[]>();
    const loose: MenuItem[] = [];
    const known = new Set(categories.map((category) => category.id));
    for (const item of items) {
      if (item.category_id !== null && known.has(item.category_id)) {
        const list = byCategory.get(item.category_id) ?? [];
        list.push(item);
        byCategory.set(item.category_id, list);
      } else {
        loose.push(item);
      }
    }
    const grouped: Section[] = categories
      .filter((category) => byCategory.has(category.id))
      .map((category) => ({ category, items: byCategory.get(category.id)! }));
    if (loose.length > 0) grouped.push({ category: null, items: loose });
    return grouped;
  }, [query, categoryId, items, categories, searchable]);

  const typeQuery = (text: string) => {
    setQuery(text);
    if (text.trim() !== '') setCategoryId(null);
  };
  const chooseCategory = (id: number | null) => {
    setCategoryId(id);
    setQuery('');
  };

  const nothing = sections.every((section) => section.items.length === 0);

  return (
    <div className="flex min-h-0 flex-col gap-3">
      <div className="flex flex-col gap-3">
        <label className="relative block">
          <span className="sr-only">{t('search')}</span>
          <Search className="pointer-events-none absolute top-1/2 left-3.5 size-4 -translate-y-1/2 text-slate-400" />
          <input
            type="search"
            value={query}
            onChange={(event) => typeQuery(event.target.value)}
            placeholder={t('search')}
            data-testid="menu-search"
            className="h-11 w-full rounded-xl border border-slate-300 bg-white pr-3 pl-10 text-base outline-none focus:border-brand-600 focus:ring-2 focus:ring-brand-600/20 sm:text-sm dark:border-slate-700 dark:bg-slate-900"
          />
        </label>
        {chips.length > 0 && (
          <div className="-mx-1 flex gap-2 overflow-x-auto px-1 pb-1" data-testid="category-chips">
            <Chip
              selected={categoryId === null && query.trim() === ''}
              onClick={() => chooseCategory(null)}
            >
              {t('all')}
            </Chip>
            {chips.map((category) => (
              <Chip
                key={category.id}
                selected={categoryId === category.id}
                onClick={() => chooseCategory(category.id)}
              >
                {category.name}
              </Chip>
            ))}
          </div>
        )}
      </div>

      {items.length === 0 ? (
        <EmptyState
          icon={<UtensilsCrossed className="size-10" />}
          title={t('emptyMenu.title')}
          text={t('emptyMenu.text')}
        />
      ) : nothing ? (
        <EmptyState
          icon={<Search className="size-10" />}
          title={t('noMatch.title')}
          text={t('noMatch.text')}
        />
      ) : (
        <div className="flex flex-col gap-5" data-testid="menu-grid">
          {sections.map((section, index) => (
            <section key={section.category?.id ?? `loose-${index}`} className="flex flex-col gap-2">
              {section.category && (
                <h2 className="text-sm font-semibold tracking-wide text-slate-500 uppercase dark:text-slate-400">
                  {section.category.name}
                </h2>
              )}
              <div className="grid grid-cols-2 gap-2.5 sm:grid-cols-3 lg:grid-cols-4 2xl:grid-cols-5">
                {section.items.map((item) => (
                  <Tile
                    key={item.id}
                    item={item}
                    color={
                      item.category_id !== null ? (colorOf.get(item.category_id) ?? null) : null
                    }
                    quantity={inCart.get(item.id) ?? 0}
                    onPick={onPick}
                  />
                ))}
              </div>
            </section>
          ))}
        </div>
      )}
    </div>
  );
}

const Tile = memo(function Tile({
  item,
  color,
  quantity,
  onPick,
}: {
  item: MenuItem;
  color: string | null;
  quantity: number;
  onPick: (item: MenuItem) => void;
}) {
  const { t } = useTranslation('pos');
  const { min, max } = priceRange(item);
  const soldOut = Boolean(item.sold_out);
  return (
    <button
      type="button"
      disabled={soldOut}
      onClick={() => onPick(item)}
      data-testid="menu-tile"
      data-item={item.name}
      className={cn(
        'relative flex flex-col overflow-hidden rounded-2xl border border-slate-200 bg-white text-left shadow-sm transition [content-visibility:auto]',
        'hover:border-brand-400 active:scale-[0.98] dark:border-slate-800 dark:bg-slate-900',
        'disabled:cursor-not-allowed disabled:opacity-50 disabled:grayscale disabled:active:scale-100',
      )}
    >
      <ItemTile
        name={item.name}
        photoUrl={item.photo_url}
        color={color}
        className="aspect-[4/3] w-full rounded-none text-2xl"
      />
      <span className="flex flex-1 flex-col gap-0.5 p-2.5">
        <span className="line-clamp-2 text-sm leading-snug font-semibold">{item.name}</span>
        <span className="text-sm text-slate-600 tabular-nums dark:text-slate-300">
          {formatMoney(min)}
          {max > min ? '+' : ''}
        </span>
      </span>
      {soldOut && (
        <span className="absolute top-2 left-2 rounded-full bg-slate-900/80 px-2 py-0.5 text-xs font-semibold text-white">
          {t('soldOut')}
        </span>
      )}
      {quantity > 0 && (
        <span
          className="absolute top-2 right-2 flex size-7 items-center justify-center rounded-full bg-brand-600 text-xs font-bold text-white shadow"
          aria-label={t('inCart', { count: quantity })}
          data-testid="tile-quantity"
        >
          {quantity}
        </span>
      )}
    </button>
  );
});
