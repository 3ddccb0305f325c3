// The modifier group dialog's form state and its selection rules.
import { clamp, rowKey } from '@/components/menu/rows';
import type { ModifierGroup } from '@/components/menu/types';

export const MAX_OPTIONS = 30;
export const GROUP_NAME_MAX = 40;
export const OPTION_NAME_MAX = 40;

export type OptionRow = { key: string; id: number | null; name: string; price: number | null };

export type GroupForm = {
  name: string;
  required: boolean;
  several: boolean;
  /** The stepper's value; only sent for Pick several, and then within the options' count. */
  max: number;
  /** The minimum to send when required: the stored one, 1 for a new group. */
  storedMin: number;
  options: OptionRow[];
};

export type GroupStep = { form: GroupForm; focus: string | null };

export const optionField = (row: OptionRow) => `option-${row.key}`;

const emptyOption = (): OptionRow => ({ key: rowKey(), id: null, name: '', price: null });

export function groupForm(group: ModifierGroup | null): GroupForm {
  if (!group) {
    return {
      name: '',
      required: false,
      several: false,
      max: 2,
      storedMin: 1,
      options: [emptyOption(), emptyOption()],
    };
  }
  return {
    name: group.name,
    required: group.min_select > 0,
    several: group.max_select > 1,
    max: group.max_select,
    storedMin: group.min_select,
    options: (group.options ?? []).map((option) => ({
      key: rowKey(),
      id: option.id,
      name: option.name,
      price: option.price_delta === 0 ? null : option.price_delta,
    })),
  };
}

/** The stepper runs from two (or fewer, with fewer options) to the number of options. */
export function maximumBounds(optionCount: number): { low: number; high: number } {
  return { low: Math.min(2, optionCount), high: optionCount };
}

export function chooseSeveral(form: GroupForm, several: boolean): GroupForm {
  if (several && form.max <= 1) {
    return { ...form, several, max: Math.max(2, form.options.length) };
  }
  return { ...form, several };
}

/** A new option; a maximum that allowed every option keeps allowing every option. */
export function addOption(form: GroupForm): GroupStep {
  if (form.options.length >= MAX_OPTIONS) return { form, focus: null };
  const row = emptyOption();
  const options = [...form.options, row];
  const max = form.max >= form.options.length ? options.length : form.max;
  return { form: { ...form, options, max }, focus: optionField(row) };
}

export function removeOption(form: GroupForm, key: string): GroupForm {
  if (form.options.length <= 1) return form;
  return { ...form, options: form.options.filter((row) => row.key !== key) };
}

/** What the register enforces: the sent min_select and max_select. */
export function selectionValues(form: GroupForm): { min_select: number; max_select: number } {
  const count = Math.max(form.options.length, 1);
  const max_select = form.several ? clamp(form.max, 1, count) : 1;
  const min_select = form.required ? clamp(form.storedMin, 1, max_select) : 0;
  return { min_select, max_select };
}

export type GroupErrors = {
  name?: string;
  options?: string;
  rows: Record<string, string>;
  first: string | null;
};

/** Local checks before saving; texts are keys of the menu namespace. */
export function checkGroup(form: GroupForm): GroupErrors {
  const errors: GroupErrors = { rows: {}, first: null };
  const order: string[] = [];
  if (form.name.trim() === '') {
    errors.name = 'modifiers.dialog.nameRequired';
    order.push('group-name');
  }
  if (form.options.length === 0) {
    errors.options = 'modifiers.dialog.optionsRequired';
    order.push('add-option');
  }
  for (const row of form.options) {
    if (row.name.trim() !== '') continue;
    errors.rows[row.key] = 'modifiers.dialog.optionNameRequired';
    order.push(optionField(row));
  }
  errors.first = order[0] ?? null;
  return errors;
}

export function groupPayload(form: GroupForm): Record<string, unknown> {
  return {
    name: form.name.trim(),
    ...selectionValues(form),
    options: form.options.map((row) => ({
      ...(row.id === null ? {} : { id: row.id }),
      name: row.name.trim(),
      price_delta: row.price ?? 0,
    })),
  };
}
