import { Check } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { Field, TextInput } from '@/components/ui/inputs';
import { ItemTile } from '@/components/ui/item-tile';
import { newCategoryColor } from '@/components/menu/category-color';
import { focusField } from '@/components/menu/focus';
import { send } from '@/components/menu/requests';
import type { Category } from '@/components/menu/types';
import { cn } from '@/lib/cn';
import { CATEGORY_COLORS, type CategoryColor, categoryColor, toCategoryColor } from '@/lib/colors';

export const CATEGORY_NAME_MAX = 40;

export type CategoryDialogProps = {
  open: boolean;
  /** The category to edit; null creates one. */
  category: Category | null;
  categories: Category[];
  onClose: () => void;
};

export function CategoryDialog(props: CategoryDialogProps) {
  // Mounted afresh on every opening, so the form starts from the category shown.
  if (!props.open) return null;
  return <CategoryForm {...props} />;
}

function CategoryForm({ category, categories, onClose }: CategoryDialogProps) {
  const { t } = useTranslation('menu');
  const [name, setName] = useState(category?.name ?? '');
  const [color, setColor] = useState<CategoryColor>(() =>
    category ? toCategoryColor(category.color) : newCategoryColor(categories),
  );
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);

  const save = () => {
    if (name.trim() === '') {
      setError(t('categories.dialog.nameRequired'));
      focusField('category-name');
      return;
    }
    setSaving(true);
    const body = { name: name.trim(), color };
    send(
      category ? 'put' : 'post',
      category ? `/menu/categories/${category.id}` : '/menu/categories',
      body,
      {
        onSuccess: onClose,
        onFinish: () => setSaving(false),
      },
    );
  };

  return (
    <Dialog
      open
      onClose={onClose}
      dismissible={!saving}
      title={category ? t('categories.dialog.editTitle') : t('categories.dialog.createTitle')}
      footer={
        <>
          <Button variant="outline" onClick={onClose} disabled={saving}>
            {t('common:actions.cancel')}
          </Button>
          <Button type="submit" form="category-form" loading={saving}>
            {t('common:actions.save')}
          </Button>
        </>
      }
    >
      <form
        id="category-form"
        noValidate
        className="flex flex-col gap-5"
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        <Field label={t('categories.dialog.name')} error={error}>
          {({ id, describedBy, invalid }) => (
            <TextInput
              data-field="category-name"
              id={id}
              aria-describedby={describedBy}
              invalid={invalid}
              value={name}
              maxLength={CATEGORY_NAME_MAX}
              placeholder={t('categories.dialog.namePlaceholder')}
              data-autofocus
              onChange={(event) => {
                setName(event.target.value);
                if (error) setError('');
              }}
            />
          )}
        </Field>
        <fieldset>
          <legend className="mb-2 text-sm font-medium text-slate-700 dark:text-slate-200">
            {t('categories.dialog.color')}
          </legend>
          <div role="radiogroup" className="grid grid-cols-4 gap-2 sm:grid-cols-8">
            {CATEGORY_COLORS.map((value) => (
              <button
                key={value}
                type="button"
                role="radio"
                aria-checked={value === color}
                aria-label={t(`categories.colors.${value}`)}
                title={t(`categories.colors.${value}`)}
                data-color={value}
                onClick={() => setColor(value)}
                className={cn(
                  'flex h-11 items-center justify-center rounded-xl ring-offset-2 dark:ring-offset-slate-900',
                  categoryColor(value).tile,
                  value === color && 'ring-2 ring-brand-600',
                )}
              >
                <span
                  className={cn(
                    'flex size-6 items-center justify-center rounded-full text-white',
                    categoryColor(value).dot,
                  )}
                >
                  {value === color && <Check className="size-4" aria-hidden="true" />}
                </span>
              </button>
            ))}
          </div>
        </fieldset>
        <div className="flex items-center gap-3 rounded-2xl bg-slate-50 p-3 dark:bg-slate-800/60">
          <ItemTile
            name={name.trim() || t('categories.dialog.sample')}
            color={color}
            className="size-14 shrink-0"
          />
          <div className="min-w-0">
            <p className="text-sm font-semibold">{t('categories.dialog.preview')}</p>
            <p className="text-xs text-slate-600 dark:text-slate-400">
              {t('categories.dialog.previewHint')}
            </p>
          </div>
        </div>
      </form>
    </Dialog>
  );
}
