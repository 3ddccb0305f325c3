import { Link, router, usePage } from '@inertiajs/react';
import { ArrowDown, ArrowUp, FolderOpen, Pencil, Plus, Trash2 } from 'lucide-react';
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/button';
import { Card, EmptyState } from '@/components/ui/card';
import { ConfirmDialog } from '@/components/ui/confirm-dialog';
import { Dialog } from '@/components/ui/dialog';
import { CategoryDialog } from '@/components/menu/category-dialog';
import { MenuFrame } from '@/components/menu/menu-frame';
import { send } from '@/components/menu/requests';
import type { Category } from '@/components/menu/types';
import { cn } from '@/lib/cn';
import { categoryColor } from '@/lib/colors';

type Props = { categories: Category[] };

type Editing = { category: Category | null } | null;

export default function Categories() {
  const { t } = useTranslation('menu');
  const { url, props } = usePage<Props>();
  const { categories } = props;
  const [editing, setEditing] = useState<Editing>(() =>
    new URLSearchParams(url.split('?')[1] ?? '').get('new') === '1' ? { category: null } : null,
  );
  const [deleting, setDeleting] = useState<Category | null>(null);
  const [removing, setRemoving] = useState(false);
  // The order shown while reorders are on their way; the props take over after the last answer.
  const [order, setOrder] = useState<number[] | null>(null);
  const inFlight = useRef(0);

  const byId = new Map(categories.map((category) => [category.id, category]));
  const shown = order
    ? order.flatMap((id) => {
        const category = byId.get(id);
        return category ? [category] : [];
      })
    : categories;

  const move = (index: number, offset: -1 | 1) => {
    const target = index + offset;
    if (target < 0 || target >= shown.length) return;
    const ids = shown.map((category) => category.id);
    [ids[index], ids[target]] = [ids[target]!, ids[index]!];
    setOrder(ids);
    inFlight.current += 1;
    send(
      'put',
      '/menu/categories/order',
      { ids },
      {
        async: true,
        onFinish: () => {
          inFlight.current -= 1;
          if (inFlight.current === 0) setOrder(null);
        },
      },
    );
  };

  const remove = () => {
    if (!deleting) return;
    setRemoving(true);
    send(
      'delete',
      `/menu/categories/${deleting.id}`,
      {},
      {
        onSuccess: () => setDeleting(null),
        onFinish: () => setRemoving(false),
      },
    );
  };

  const iconShape =
    'flex size-9 items-center justify-center rounded-lg hover:bg-slate-100 disabled:cursor-not-allowed disabled:opacity-30 dark:hover:bg-slate-800';
  const iconButton = cn(iconShape, 'text-slate-600 dark:text-slate-300');
  const stillUsed = deleting !== null && (deleting.items_count ?? 0) > 0;

  return (
    <MenuFrame
      title={t('frame.tabs.categories')}
      action={
        <Button onClick={() => setEditing({ category: null })}>
          <Plus className="size-4" aria-hidden="true" />
          {t('categories.new')}
        </Button>
      }
    >
      {shown.length === 0 ? (
        <EmptyState
          icon={<FolderOpen className="size-10" />}
          title={t('categories.empty.title')}
          text={t('categories.empty.text')}
          action={
            <Button onClick={() => setEditing({ category: null })}>{t('categories.new')}</Button>
          }
        />
      ) : (
        <>
          <p className="mb-3 text-sm text-slate-600 dark:text-slate-400">{t('categories.intro')}</p>
          <Card>
            <ol className="divide-y divide-slate-100 dark:divide-slate-800">
              {shown.map((category, index) => (
                <li
                  key={category.id}
                  data-category={category.id}
                  className="flex items-center gap-3 px-3 py-2.5 sm:px-4"
                >
                  <span
                    aria-hidden="true"
                    className={cn(
                      'flex size-10 shrink-0 items-center justify-center rounded-xl',
                      categoryColor(category.color).tile,
                    )}
                  >
                    <span
                      className={cn('size-3 rounded-full', categoryColor(category.color).dot)}
                    />
                  </span>
                  <div className="min-w-0 flex-1">
                    <button
                      type="button"
                      className="block max-w-full truncate text-left font-semibold hover:underline"
                      onClick={() => setEditing({ category })}
                    >
                      {category.name}
                    </button>
                    <Link
                      href={`/menu?category=${category.id}`}
                      className="text-xs text-slate-600 hover:text-brand-700 hover:underline dark:text-slate-400"
                    >
                      {t('common:items', { count: category.items_count ?? 0 })}
                    </Link>
                  </div>
                  <div className="flex shrink-0 items-center">
                    <button
                      type="button"
                      className={iconButton}
                      disabled={index === 0}
                      aria-label={t('categories.moveUp', { name: category.name })}
                      onClick={() => move(index, -1)}
                    >
                      <ArrowUp className="size-4" />
                    </button>
                    <button
                      type="button"
                      className={iconButton}
                      disabled={index === shown.length - 1}
                      aria-label={t('categories.moveDown', { name: category.name })}
                      onClick={() => move(index, 1)}
                    >
                      <ArrowDown className="size-4" />
                    </button>
                    <button
                      type="button"
                      className={iconButton}
                      aria-label={t('categories.edit', { name: category.name })}
                      onClick={() => setEditing({ category })}
                    >
                      <Pencil className="size-4" />
                    </button>
                    <button
                      type="button"
                      className={cn(iconShape, 'text-red-600 dark:text-red-400')}
                      aria-label={t('categories.delete', { name: category.name })}
                      onClick={() => setDeleting(category)}
                    >
                      <Trash2 className="size-4" />
                    </button>
                  </div>
                </li>
              ))}
            </ol>
          </Card>
        </>
      )}

      <CategoryDialog
        open={editing !== null}
        category={editing?.category ?? null}
        categories={categories}
        onClose={() => setEditing(null)}
      />
      <Dialog
        open={stillUsed}
        onClose={() => setDeleting(null)}
        size="sm"
        title={t('categories.notEmpty.title', { name: deleting?.name ?? '' })}
        description={t('categories.notEmpty.text', { count: deleting?.items_count ?? 0 })}
        footer={
          <>
            <Button variant="outline" onClick={() => setDeleting(null)}>
              {t('common:actions.close')}
            </Button>
            <Button
              data-autofocus
              onClick={() => {
                const id = deleting?.id;
                setDeleting(null);
                router.visit(`/menu?category=${id}`);
              }}
            >
              {t('categories.notEmpty.view')}
            </Button>
          </>
        }
      />
      <ConfirmDialog
        open={deleting !== null && !stillUsed}
        tone="danger"
        loading={removing}
        title={t('categories.confirmDelete.title', { name: deleting?.name ?? '' })}
        description={t('categories.confirmDelete.text')}
        confirmLabel={t('common:actions.delete')}
        onConfirm={remove}
        onClose={() => setDeleting(null)}
      />
    </MenuFrame>
  );
}
