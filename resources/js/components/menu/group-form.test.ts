import { describe, expect, it } from 'vitest';
import {
  addOption,
  checkGroup,
  chooseSeveral,
  type GroupForm,
  groupForm,
  groupPayload,
  MAX_OPTIONS,
  maximumBounds,
  removeOption,
  selectionValues,
} from './group-form';

const option = (key: string, name = key) => ({ key, id: null, name, price: null });

const fourOptions = (changes: Partial<GroupForm> = {}): GroupForm => ({
  ...groupForm(null),
  name: 'Topping',
  options: ['a', 'b', 'c', 'd'].map((key) => option(key)),
  ...changes,
});

describe('sent selection values', () => {
  it.each([
    ['required, several, maximum 3', { required: true, several: true, max: 3 }, 1, 3],
    ['the same switched to Pick one', { required: true, several: false, max: 3 }, 1, 1],
    ['optional, several', { required: false, several: true, max: 4 }, 0, 4],
    [
      'a stored minimum above the maximum',
      { required: true, several: true, max: 2, storedMin: 3 },
      2,
      2,
    ],
    ['an optional group made required', { required: true, several: false, storedMin: 0 }, 1, 1],
  ])('%s', (_name, changes, min, max) => {
    expect(selectionValues(fourOptions(changes))).toEqual({ min_select: min, max_select: max });
  });

  it('removing options until two remain brings a maximum of 4 down to 2', () => {
    let form = fourOptions({ several: true, max: 4 });
    form = removeOption(removeOption(form, 'c'), 'd');
    expect(selectionValues(form).max_select).toBe(2);
  });
});

describe('the maximum', () => {
  it('a new group starts with two empty options and a maximum of 2', () => {
    const form = groupForm(null);
    expect(form.options.map((row) => row.name)).toEqual(['', '']);
    expect(form.max).toBe(2);
  });

  it('Pick several after a maximum of 1 allows every option (at least two)', () => {
    const existing = groupForm({
      id: 1,
      name: 'Gula',
      min_select: 1,
      max_select: 1,
      options: [1, 2, 3].map((id) => ({ id, name: `o${id}`, price_delta: 0 })),
    });
    expect(chooseSeveral(existing, true).max).toBe(3);
    expect(chooseSeveral({ ...existing, options: [option('a')] }, true).max).toBe(2);
  });

  it('adding an option raises a maximum that allowed every option, not a smaller one', () => {
    expect(addOption(fourOptions({ max: 4 })).form.max).toBe(5);
    expect(addOption(fourOptions({ max: 3 })).form.max).toBe(3);
  });

  it('the stepper runs from two to the number of options', () => {
    expect(maximumBounds(5)).toEqual({ low: 2, high: 5 });
    expect(maximumBounds(1)).toEqual({ low: 1, high: 1 });
  });

  it('stops adding at thirty options and never removes the last one', () => {
    let form = fourOptions();
    for (let index = 0; index < MAX_OPTIONS; index++) form = addOption(form).form;
    expect(form.options).toHaveLength(MAX_OPTIONS);
    const single = { ...form, options: [option('only')] };
    expect(removeOption(single, 'only').options).toHaveLength(1);
  });
});

describe('checks and the sent body', () => {
  it('points at the group name first, then the nameless options', () => {
    const errors = checkGroup(fourOptions({ name: ' ', options: [option('a'), option('b', '')] }));
    expect(errors).toMatchObject({
      name: 'modifiers.dialog.nameRequired',
      rows: { b: 'modifiers.dialog.optionNameRequired' },
      first: 'group-name',
    });
    expect(checkGroup(fourOptions({ options: [] })).first).toBe('add-option');
  });

  it('sends an empty price as free and keeps the ids of stored options', () => {
    const form = fourOptions({
      options: [
        { key: 'a', id: 8, name: ' Keju ', price: 5_000 },
        { key: 'b', id: null, name: 'Telur', price: null },
      ],
    });
    expect(groupPayload(form)).toEqual({
      name: 'Topping',
      min_select: 0,
      max_select: 1,
      options: [
        { id: 8, name: 'Keju', price_delta: 5_000 },
        { name: 'Telur', price_delta: 0 },
      ],
    });
  });
});
