// The item editor's form state and its rules, kept apart from the page so they can be tested.
import type { Category, MenuItem } from '@/components/menu/types';
import { rowKey } from '@/components/menu/rows';

export const MAX_VARIANTS = 20;
export const ITEM_NAME_MAX = 60;
export const DESCRIPTION_MAX = 300;
export const VARIANT_NAME_MAX = 30;

export type VariantRow = { key: string; id: number | null; name: string; price: number | null };

export type ItemForm = {
  category_id: number | null;
  name: string;
  description: string;
  price: number | null;
  has_variants: boolean;
  variants: VariantRow[];
  modifier_group_ids: number[];
  is_active: boolean;
};

/** A form change, and the field that should get the focus after it (a data-field name). */
export type FormStep = { form: ItemForm; focus: string | null };

export const variantField = (row: VariantRow, part: 'name' | 'price') =>
  `variant-${row.key}-${part}`;

function startCategory(categories: Category[], requested: string | null): number | null {
  const wanted = requested === null ? NaN : Number(requested);
  const named = categories.find((category) => category.id === wanted);
  return (named ?? categories[0])?.id ?? null;
}

/** The form of an existing item, or of a new one in the requested (else the first) category. */
export function itemForm(
  item: MenuItem | null,
  categories: Category[],
  requestedCategory: string | null,
): ItemForm {
  if (!item) {
    return {
      category_id: startCategory(categories, requestedCategory),
      name: '',
      description: '',
      price: null,
      has_variants: false,
      variants: [],
      modifier_group_ids: [],
      is_active: true,
    };
  }
  const variants = (item.variants ?? []).map((variant) => ({
    key: rowKey(),
    id: variant.id,
    name: variant.name,
    price: variant.price,
  }));
  return {
    category_id: item.category_id,
    name: item.name,
    description: item.description ?? '',
    price: variants.length > 0 ? null : item.price,
    has_variants: variants.length > 0,
    variants,
    modifier_group_ids: (item.modifier_groups ?? []).map((group) => group.id),
    is_active: item.is_active,
  };
}

const emptyRow = (price: number | null = null): VariantRow => ({
  key: rowKey(),
  id: null,
  name: '',
  price,
});

/**
 * Turning variants on starts two rows (the first at the current price) when there are none;
 * turning them off with no price takes the cheapest variant price entered.
 */
export function switchVariants(form: ItemForm, on: boolean): FormStep {
  if (on) {
    if (form.variants.length > 0) {
      return {
        form: { ...form, has_variants: true },
        focus: variantField(form.variants[0]!, 'name'),
      };
    }
    const rows = [emptyRow(form.price), emptyRow()];
    return {
      form: { ...form, has_variants: true, variants: rows },
      focus: variantField(rows[0]!, 'name'),
    };
  }
  const prices = form.variants.flatMap((row) => (row.price === null ? [] : [row.price]));
  const price = form.price === null && prices.length > 0 ? Math.min(...prices) : form.price;
  return { form: { ...form, has_variants: false, price }, focus: null };
}

export function addVariant(form: ItemForm): FormStep {
  if (form.variants.length >= MAX_VARIANTS) return { form, focus: null };
  const row = emptyRow();
  return { form: { ...form, variants: [...form.variants, row] }, focus: variantField(row, 'name') };
}

export function removeVariant(form: ItemForm, key: string): ItemForm {
  return { ...form, variants: form.variants.filter((row) => row.key !== key) };
}

export type ItemErrors = {
  name?: string;
  category_id?: string;
  price?: string;
  variants?: string;
  /** Row keys with the parts that are missing. */
  rows: Record<string, { name: boolean; price: boolean }>;
  /** The data-field of the first invalid field, in the order the form shows them. */
  first: string | null;
};

/** The local checks before saving; texts are keys of the menu namespace. */
export function checkItem(form: ItemForm): ItemErrors {
  const errors: ItemErrors = { rows: {}, first: null };
  const order: string[] = [];
  if (form.name.trim() === '') {
    errors.name = 'editor.errors.name';
    order.push('name');
  }
  if (form.category_id === null) {
    errors.category_id = 'editor.errors.category';
    order.push('category');
  }
  if (!form.has_variants) {
    if (form.price === null) {
      errors.price = 'editor.errors.price';
      order.push('price');
    }
  } else if (form.variants.length === 0) {
    errors.variants = 'editor.errors.variantsRequired';
    order.push('add-variant');
  } else {
    for (const row of form.variants) {
      const name = row.name.trim() === '';
      const price = row.price === null;
      if (!name && !price) continue;
      errors.rows[row.key] = { name, price };
      errors.variants = 'editor.errors.variantRow';
      order.push(variantField(row, name ? 'name' : 'price'));
    }
  }
  errors.first = order[0] ?? null;
  return errors;
}

export const hasItemErrors = (errors: ItemErrors) => errors.first !== null;

export type ItemPhoto = { file: File | null; removed: boolean };

/** The body the server expects; the photo only when a new one was chosen. */
export function itemPayload(form: ItemForm, photo: ItemPhoto): Record<string, unknown> {
  const variants = form.has_variants
    ? form.variants.map((row) => ({
        ...(row.id === null ? {} : { id: row.id }),
        name: row.name.trim(),
        price: row.price ?? 0,
      }))
    : [];
  return {
    category_id: form.category_id ?? 0,
    name: form.name.trim(),
    description: form.description.trim(),
    price: form.has_variants ? 0 : (form.price ?? 0),
    is_active: form.is_active,
    variants,
    modifier_group_ids: form.modifier_group_ids,
    ...(photo.file ? { photo: photo.file } : {}),
    remove_photo: photo.removed && !photo.file,
  };
}
