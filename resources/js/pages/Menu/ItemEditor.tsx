import { Link, router, usePage } from '@inertiajs/react';
import { ArrowLeft, ImagePlus, Plus, Trash2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { ConfirmDialog } from '@/components/ui/confirm-dialog';
import { Field, Select, Switch, TextArea, TextInput } from '@/components/ui/inputs';
import { ItemTile } from '@/components/ui/item-tile';
import { MoneyInput } from '@/components/ui/money-input';
import { CategoryDialog } from '@/components/menu/category-dialog';
import { changeThenFocus, focusField } from '@/components/menu/focus';
import { GroupDialog } from '@/components/menu/group-dialog';
import {
  addVariant,
  checkItem,
  DESCRIPTION_MAX,
  ITEM_NAME_MAX,
  type ItemErrors,
  type ItemForm,
  itemForm,
  itemPayload,
  MAX_VARIANTS,
  removeVariant,
  switchVariants,
  VARIANT_NAME_MAX,
  variantField,
} from '@/components/menu/item-form';
import { MenuFrame } from '@/components/menu/menu-frame';
import { send } from '@/components/menu/requests';
import { RuleBadge } from '@/components/menu/rule-badge';
import type { Category, MenuItem, ModifierGroup } from '@/components/menu/types';
import { cn } from '@/lib/cn';
import { categoryColor } from '@/lib/colors';
import { formatMoney } from '@/lib/format';
import { translateError } from '@/lib/i18n';
import { preparePhoto } from '@/lib/photo';

type Props = {
  item: MenuItem | null;
  categories: Category[];
  modifierGroups: ModifierGroup[];
};

const NEW_CATEGORY = 'new';
const noErrors: ItemErrors = { rows: {}, first: null };

type Photo = { file: File | null; preview: string | null; removed: boolean };

export default function ItemEditor() {
  const { t } = useTranslation('menu');
  const { url, props } = usePage<Props>();
  const { item, categories, modifierGroups } = props;
  const [form, setForm] = useState<ItemForm>(() =>
    itemForm(item, categories, new URLSearchParams(url.split('?')[1] ?? '').get('category')),
  );
  const [errors, setErrors] = useState<ItemErrors>(noErrors);
  const [checked, setChecked] = useState(false);
  const [photo, setPhoto] = useState<Photo>({ file: null, preview: null, removed: false });
  const [preparing, setPreparing] = useState(false);
  const [photoError, setPhotoError] = useState('');
  const [saving, setSaving] = useState(false);
  const [categoryDialog, setCategoryDialog] = useState(false);
  const [groupDialog, setGroupDialog] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [deleting, setDeleting] = useState(false);
  // The ids known when a dialog opened: one that appears after it is the one just created.
  const [categoriesBefore, setCategoriesBefore] = useState<number[] | null>(null);
  const [groupsBefore, setGroupsBefore] = useState<number[] | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  // After a failed save the marks follow the changes, so a fixed field loses its mark.
  const update = (next: ItemForm) => {
    setForm(next);
    if (checked) setErrors(checkItem(next));
  };

  if (categoriesBefore) {
    const created = categories.find((category) => !categoriesBefore.includes(category.id));
    if (created) {
      setCategoriesBefore(null);
      update({ ...form, category_id: created.id });
    }
  }
  if (groupsBefore) {
    const created = modifierGroups.find((group) => !groupsBefore.includes(group.id));
    if (created) {
      setGroupsBefore(null);
      if (!form.modifier_group_ids.includes(created.id))
        update({ ...form, modifier_group_ids: [...form.modifier_group_ids, created.id] });
    }
  }

  useEffect(() => {
    const preview = photo.preview;
    return () => {
      if (preview) URL.revokeObjectURL(preview);
    };
  }, [photo.preview]);

  const step = (next: { form: ItemForm; focus: string | null }) => {
    changeThenFocus(() => update(next.form), next.focus);
  };

  const chosenCategory = categories.find((category) => category.id === form.category_id);
  const shownPhoto = photo.preview ?? (photo.removed ? null : (item?.photo_url ?? null));

  const choosePhoto = async (file: File | undefined) => {
    if (!file) return;
    setPreparing(true);
    setPhotoError('');
    try {
      const prepared = await preparePhoto(file);
      setPhoto((current) => ({
        ...current,
        file: prepared,
        preview: URL.createObjectURL(prepared),
      }));
    } catch {
      setPhotoError(translateError('INVALID_PHOTO'));
    } finally {
      setPreparing(false);
    }
  };

  const save = () => {
    if (preparing || saving) return;
    const found = checkItem(form);
    setChecked(true);
    setErrors(found);
    if (found.first) {
      focusField(found.first);
      return;
    }
    setSaving(true);
    const data = itemPayload(form, photo);
    send(
      'post',
      item ? `/menu/items/${item.id}` : '/menu/items',
      item ? { ...data, _method: 'put' } : data,
      { forceFormData: true, preserveScroll: false, onFinish: () => setSaving(false) },
    );
  };

  const remove = () => {
    if (!item) return;
    setDeleting(true);
    send(
      'delete',
      `/menu/items/${item.id}`,
      {},
      {
        preserveScroll: false,
        onSuccess: () => setConfirmDelete(false),
        onFinish: () => setDeleting(false),
      },
    );
  };

  const setVariant = (key: string, changes: { name?: string; price?: number | null }) =>
    update({
      ...form,
      variants: form.variants.map((row) => (row.key === key ? { ...row, ...changes } : row)),
    });

  const toggleGroup = (id: number, on: boolean) =>
    update({
      ...form,
      modifier_group_ids: on
        ? [...form.modifier_group_ids, id]
        : form.modifier_group_ids.filter((other) => other !== id),
    });

  const title = item ? t('editor.editTitle') : t('editor.addTitle');
  const sectionTitle = 'text-base font-semibold';

  return (
    <MenuFrame title={title}>
      <div className="mb-4 flex flex-wrap items-center gap-x-4 gap-y-2">
        <Link
          href="/menu"
          className="inline-flex items-center gap-1.5 text-sm font-medium text-slate-600 hover:text-slate-900 dark:text-slate-400 dark:hover:text-slate-100"
        >
          <ArrowLeft className="size-4" aria-hidden="true" />
          {t('editor.back')}
        </Link>
        <h2 className="text-xl font-bold">{title}</h2>
      </div>
      <form
        noValidate
        aria-label={title}
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
        className="grid gap-4 lg:grid-cols-[minmax(0,1fr)_18rem] lg:items-start"
      >
        <div className="flex min-w-0 flex-col gap-4">
          <Card className="flex flex-col gap-4 p-4 sm:p-5">
            <h3 className={sectionTitle}>{t('editor.details')}</h3>
            <Field label={t('editor.name')} error={errors.name ? t(errors.name) : ''}>
              {({ id, describedBy, invalid }) => (
                <TextInput
                  id={id}
                  data-field="name"
                  aria-describedby={describedBy}
                  invalid={invalid}
                  value={form.name}
                  maxLength={ITEM_NAME_MAX}
                  onChange={(event) => update({ ...form, name: event.target.value })}
                />
              )}
            </Field>
            <Field label={t('editor.description')}>
              {({ id }) => (
                <TextArea
                  id={id}
                  value={form.description}
                  maxLength={DESCRIPTION_MAX}
                  rows={2}
                  className="min-h-16"
                  placeholder={t('editor.descriptionPlaceholder')}
                  onChange={(event) => update({ ...form, description: event.target.value })}
                />
              )}
            </Field>
            <Field
              label={t('editor.category')}
              error={errors.category_id ? t(errors.category_id) : ''}
            >
              {({ id, describedBy, invalid }) => (
                <div className="flex items-center gap-2">
                  <span
                    aria-hidden="true"
                    className={cn(
                      'size-3 shrink-0 rounded-full',
                      chosenCategory ? categoryColor(chosenCategory.color).dot : 'bg-transparent',
                    )}
                  />
                  <Select
                    id={id}
                    data-field="category"
                    aria-describedby={describedBy}
                    invalid={invalid}
                    value={form.category_id === null ? '' : String(form.category_id)}
                    onChange={(event) => {
                      if (event.target.value === NEW_CATEGORY) {
                        setCategoriesBefore(categories.map((category) => category.id));
                        setCategoryDialog(true);
                        return;
                      }
                      update({ ...form, category_id: Number(event.target.value) || null });
                    }}
                  >
                    {form.category_id === null && (
                      <option value="" disabled>
                        {t('editor.chooseCategory')}
                      </option>
                    )}
                    {categories.map((category) => (
                      <option key={category.id} value={category.id}>
                        {category.name}
                      </option>
                    ))}
                    <option value={NEW_CATEGORY}>{t('editor.newCategory')}</option>
                  </Select>
                </div>
              )}
            </Field>
          </Card>

          <Card className="flex flex-col gap-4 p-4 sm:p-5">
            <div className="flex items-center justify-between gap-3">
              <h3 className={sectionTitle}>{t('editor.price')}</h3>
              <Switch
                checked={form.has_variants}
                onChange={(on) => step(switchVariants(form, on))}
                label={t('editor.hasVariants')}
              />
            </div>
            {!form.has_variants ? (
              <Field label={t('editor.price')} error={errors.price ? t(errors.price) : ''}>
                {({ id, describedBy, invalid }) => (
                  <MoneyInput
                    id={id}
                    data-field="price"
                    aria-describedby={describedBy}
                    invalid={invalid}
                    value={form.price}
                    onChange={(price) => update({ ...form, price })}
                    className="sm:max-w-xs"
                  />
                )}
              </Field>
            ) : (
              <div className="flex flex-col gap-2">
                <p className="text-sm text-slate-600 dark:text-slate-400">
                  {t('editor.variantsHint')}
                </p>
                {form.variants.map((row, index) => {
                  const rowErrors = errors.rows[row.key];
                  return (
                    <div key={row.key} className="flex items-center gap-2" data-variant-row>
                      <TextInput
                        data-field={variantField(row, 'name')}
                        aria-label={`${t('editor.variantName')} ${index + 1}`}
                        placeholder={t('editor.variantNamePlaceholder')}
                        invalid={rowErrors?.name}
                        value={row.name}
                        maxLength={VARIANT_NAME_MAX}
                        className="min-w-0 flex-1"
                        onChange={(event) => setVariant(row.key, { name: event.target.value })}
                      />
                      <MoneyInput
                        data-field={variantField(row, 'price')}
                        aria-label={`${t('editor.variantPrice')} ${index + 1}`}
                        invalid={rowErrors?.price}
                        value={row.price}
                        className="w-32 shrink-0 sm:w-40"
                        onChange={(price) => setVariant(row.key, { price })}
                      />
                      <Button
                        variant="ghost"
                        size="sm"
                        className="size-10 shrink-0 px-0"
                        aria-label={t('editor.removeVariant', {
                          name: row.name.trim() || index + 1,
                        })}
                        onClick={() => update(removeVariant(form, row.key))}
                      >
                        <Trash2 className="size-4" aria-hidden="true" />
                      </Button>
                    </div>
                  );
                })}
                {errors.variants && (
                  <p className="text-sm text-red-600 dark:text-red-400">{t(errors.variants)}</p>
                )}
                <Button
                  variant="outline"
                  size="sm"
                  className="self-start"
                  data-field="add-variant"
                  disabled={form.variants.length >= MAX_VARIANTS}
                  onClick={() => step(addVariant(form))}
                >
                  <Plus className="size-4" aria-hidden="true" />
                  {t('editor.addVariant')}
                </Button>
              </div>
            )}
          </Card>

          <Card className="flex flex-col gap-3 p-4 sm:p-5">
            <div className="flex items-center justify-between gap-3">
              <h3 className={sectionTitle}>{t('editor.modifiers')}</h3>
              {modifierGroups.length > 0 && (
                <Button
                  variant="outline"
                  size="sm"
                  onClick={() => {
                    setGroupsBefore(modifierGroups.map((group) => group.id));
                    setGroupDialog(true);
                  }}
                >
                  <Plus className="size-4" aria-hidden="true" />
                  {t('editor.newGroup')}
                </Button>
              )}
            </div>
            {modifierGroups.length === 0 ? (
              <div className="flex flex-col items-start gap-3 rounded-xl bg-slate-50 p-4 text-sm text-slate-600 dark:bg-slate-800/60 dark:text-slate-300">
                <p>{t('editor.noGroups')}</p>
                <Button
                  variant="outline"
                  size="sm"
                  onClick={() => {
                    setGroupsBefore([]);
                    setGroupDialog(true);
                  }}
                >
                  <Plus className="size-4" aria-hidden="true" />
                  {t('editor.newGroup')}
                </Button>
              </div>
            ) : (
              <ul className="flex flex-col gap-2">
                {modifierGroups.map((group) => {
                  const on = form.modifier_group_ids.includes(group.id);
                  return (
                    <li key={group.id}>
                      <label
                        className={cn(
                          'flex cursor-pointer items-start gap-3 rounded-xl border p-3',
                          on
                            ? 'border-brand-600 bg-brand-50/60 dark:bg-brand-500/10'
                            : 'border-slate-200 dark:border-slate-800',
                        )}
                      >
                        <input
                          type="checkbox"
                          className="mt-0.5 size-5 shrink-0 accent-brand-600"
                          checked={on}
                          onChange={(event) => toggleGroup(group.id, event.target.checked)}
                        />
                        <span className="min-w-0 flex-1">
                          <span className="flex flex-wrap items-center gap-2">
                            <span className="font-semibold">{group.name}</span>
                            <RuleBadge rule={group} />
                          </span>
                          <span className="mt-0.5 block text-xs text-slate-600 dark:text-slate-400">
                            {(group.options ?? [])
                              .map((option) =>
                                option.price_delta > 0
                                  ? `${option.name} +${formatMoney(option.price_delta)}`
                                  : option.name,
                              )
                              .join(', ')}
                          </span>
                        </span>
                      </label>
                    </li>
                  );
                })}
              </ul>
            )}
          </Card>
        </div>

        <div className="flex flex-col gap-4">
          <Card className="flex flex-col gap-3 p-4 sm:p-5">
            <h3 className={sectionTitle}>{t('editor.photo')}</h3>
            <div className="flex items-center gap-4 lg:flex-col lg:items-stretch">
              <ItemTile
                name={form.name.trim() || '?'}
                photoUrl={shownPhoto}
                color={chosenCategory?.color}
                className="size-28 shrink-0 text-3xl lg:aspect-square lg:size-auto lg:w-full"
              />
              <div className="flex min-w-0 flex-col gap-2">
                <input
                  ref={fileInput}
                  type="file"
                  accept="image/*"
                  className="sr-only"
                  tabIndex={-1}
                  aria-hidden="true"
                  data-testid="photo-input"
                  onChange={(event) => {
                    void choosePhoto(event.target.files?.[0]);
                    event.target.value = '';
                  }}
                />
                <Button
                  variant="outline"
                  size="sm"
                  loading={preparing}
                  onClick={() => fileInput.current?.click()}
                >
                  <ImagePlus className="size-4" aria-hidden="true" />
                  {shownPhoto ? t('editor.changePhoto') : t('editor.choosePhoto')}
                </Button>
                {shownPhoto && (
                  <Button
                    variant="ghost"
                    size="sm"
                    disabled={preparing}
                    className="text-red-600 dark:text-red-400"
                    onClick={() => setPhoto({ file: null, preview: null, removed: true })}
                  >
                    {t('editor.removePhoto')}
                  </Button>
                )}
                {preparing && (
                  <p className="text-xs text-slate-500" role="status">
                    {t('editor.preparingPhoto')}
                  </p>
                )}
                {photoError ? (
                  <p role="alert" className="text-sm text-red-600 dark:text-red-400">
                    {photoError}
                  </p>
                ) : (
                  <p className="text-xs text-slate-500 dark:text-slate-400">
                    {t('editor.photoHint')}
                  </p>
                )}
              </div>
            </div>
          </Card>
          <Card className="flex flex-col gap-2 p-4 sm:p-5">
            <Switch
              checked={form.is_active}
              onChange={(is_active) => update({ ...form, is_active })}
              label={<span className="font-semibold">{t('editor.showAtRegister')}</span>}
            />
            <p className="text-xs text-slate-500 dark:text-slate-400">
              {t('editor.showAtRegisterHint')}
            </p>
          </Card>
        </div>

        <div className="flex flex-wrap items-center gap-2 lg:col-span-2">
          {item && (
            <Button
              variant="ghost"
              className="text-red-600 dark:text-red-400"
              onClick={() => setConfirmDelete(true)}
              disabled={saving}
            >
              <Trash2 className="size-4" aria-hidden="true" />
              {t('editor.delete.action')}
            </Button>
          )}
          <div className="ml-auto flex gap-2">
            <Button variant="outline" disabled={saving} onClick={() => router.visit('/menu')}>
              {t('common:actions.cancel')}
            </Button>
            <Button type="submit" loading={saving} disabled={preparing}>
              {t('editor.save')}
            </Button>
          </div>
        </div>
      </form>

      <CategoryDialog
        open={categoryDialog}
        category={null}
        categories={categories}
        onClose={() => setCategoryDialog(false)}
      />
      <GroupDialog open={groupDialog} group={null} onClose={() => setGroupDialog(false)} />
      <ConfirmDialog
        open={confirmDelete}
        tone="danger"
        loading={deleting}
        title={t('editor.delete.title', { name: item?.name ?? '' })}
        description={t('editor.delete.text')}
        confirmLabel={t('editor.delete.confirm')}
        onConfirm={remove}
        onClose={() => setConfirmDelete(false)}
      />
    </MenuFrame>
  );
}
