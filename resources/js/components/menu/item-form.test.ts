import { describe, expect, it } from 'vitest';
import {
  addVariant,
  checkItem,
  type ItemForm,
  itemForm,
  itemPayload,
  MAX_VARIANTS,
  switchVariants,
  variantField,
} from './item-form';

const categories = [
  { id: 4, name: 'Kopi', color: 'amber', sort_order: 0 },
  { id: 9, name: 'Makanan', color: 'green', sort_order: 1 },
];

const blank = (changes: Partial<ItemForm> = {}): ItemForm => ({
  ...itemForm(null, categories, null),
  ...changes,
});

describe('starting category of a new item', () => {
  it.each([
    ['the one in the address', '9', 9],
    ['the first when the address names none', null, 4],
    ['the first when the address names an unknown one', '77', 4],
  ])('%s', (_name, requested, expected) => {
    expect(itemForm(null, categories, requested).category_id).toBe(expected);
  });

  it('none when the business has no categories', () => {
    expect(itemForm(null, [], null).category_id).toBeNull();
  });
});

describe('the variants switch', () => {
  it('turned on starts a row at the current price and an empty one, focusing the first', () => {
    const { form, focus } = switchVariants(blank({ price: 18_000 }), true);
    expect(form.variants.map(({ name, price }) => ({ name, price }))).toEqual([
      { name: '', price: 18_000 },
      { name: '', price: null },
    ]);
    expect(focus).toBe(variantField(form.variants[0]!, 'name'));
  });

  it('turned off with an emptied price takes the lowest variant price entered', () => {
    let { form } = switchVariants(blank({ price: 18_000 }), true);
    form = {
      ...form,
      price: null,
      variants: [
        { ...form.variants[0]!, name: 'Regular', price: 18_000 },
        { ...form.variants[1]!, name: 'Large', price: 15_000 },
        { ...form.variants[1]!, key: 'x', name: 'Jumbo', price: null },
      ],
    };
    const off = switchVariants(form, false).form;
    expect(off.has_variants).toBe(false);
    expect(off.price).toBe(15_000);
  });

  it('turned off keeps a price that is still entered', () => {
    const on = switchVariants(blank({ price: 12_000 }), true).form;
    const cheaper = { ...on, variants: [{ ...on.variants[0]!, price: 5_000 }] };
    expect(switchVariants(cheaper, false).form.price).toBe(12_000);
  });

  it('turned on again brings back the rows instead of new ones', () => {
    const on = switchVariants(blank({ price: 1 }), true).form;
    const back = switchVariants(switchVariants(on, false).form, true).form;
    expect(back.variants.map((row) => row.key)).toEqual(on.variants.map((row) => row.key));
  });

  it('adds rows up to twenty and no more', () => {
    let form = blank({ has_variants: true });
    for (let index = 0; index < MAX_VARIANTS + 3; index++) form = addVariant(form).form;
    expect(form.variants).toHaveLength(MAX_VARIANTS);
    expect(addVariant(form).focus).toBeNull();
  });
});

describe('local checks', () => {
  it('names every problem and points at the first field shown', () => {
    const errors = checkItem(blank({ category_id: null }));
    expect(errors).toMatchObject({
      name: 'editor.errors.name',
      category_id: 'editor.errors.category',
      price: 'editor.errors.price',
      first: 'name',
    });
  });

  it('asks for a variant when variants are on but none is left', () => {
    const errors = checkItem(blank({ name: 'Kopi', has_variants: true, variants: [] }));
    expect(errors.variants).toBe('editor.errors.variantsRequired');
    expect(errors.first).toBe('add-variant');
  });

  it('marks the incomplete variant rows and focuses the first missing part', () => {
    const form = blank({
      name: 'Kopi',
      has_variants: true,
      variants: [
        { key: 'a', id: null, name: 'Regular', price: 15_000 },
        { key: 'b', id: null, name: 'Large', price: null },
        { key: 'c', id: null, name: ' ', price: 3_000 },
      ],
    });
    const errors = checkItem(form);
    expect(errors.variants).toBe('editor.errors.variantRow');
    expect(errors.rows).toEqual({
      b: { name: false, price: true },
      c: { name: true, price: false },
    });
    expect(errors.first).toBe('variant-b-price');
    expect(errors.price).toBeUndefined();
  });

  it('passes a complete item', () => {
    expect(checkItem(blank({ name: 'Teh', price: 0 })).first).toBeNull();
  });
});

describe('the sent form', () => {
  it('sends trimmed texts, price 0 with variants, and the ids of kept variants only', () => {
    const form = blank({
      name: '  Kopi Susu ',
      description: ' Gula aren ',
      price: 9_000,
      has_variants: true,
      variants: [
        { key: 'a', id: 31, name: ' Regular ', price: 18_000 },
        { key: 'b', id: null, name: 'Large', price: 22_000 },
      ],
      modifier_group_ids: [3, 1],
    });
    expect(itemPayload(form, { file: null, removed: false })).toEqual({
      category_id: 4,
      name: 'Kopi Susu',
      description: 'Gula aren',
      price: 0,
      is_active: true,
      variants: [
        { id: 31, name: 'Regular', price: 18_000 },
        { name: 'Large', price: 22_000 },
      ],
      modifier_group_ids: [3, 1],
      remove_photo: false,
    });
  });

  it('sends no variants when they are switched off, even with rows left', () => {
    const form = blank({
      name: 'Teh',
      price: 5_000,
      variants: [{ key: 'a', id: 2, name: 'Large', price: 7_000 }],
    });
    expect(itemPayload(form, { file: null, removed: false })).toMatchObject({
      price: 5_000,
      variants: [],
    });
  });

  it.each([
    ['a removed photo', null, true, { remove_photo: true }],
    ['a new photo instead of the removed one', 'new', true, { remove_photo: false, photo: 'new' }],
  ])('%s', (_name, file, removed, expected) => {
    const photo = file === null ? null : new File(['x'], 'photo.jpg', { type: 'image/jpeg' });
    const payload = itemPayload(blank({ name: 'A', price: 1 }), { file: photo, removed });
    expect(payload.remove_photo).toBe(expected.remove_photo);
    expect('photo' in payload).toBe(file !== null);
  });
});
