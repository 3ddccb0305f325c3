// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createI18n } from '@/lib/i18n';
import { click, render, type Rendered } from '@/test/render';
import { groupRuleText, ItemDialog, toggleOption } from './item-dialog';
import type { MenuGroup, MenuItem } from './menu-types';

const english = createI18n('en');

const group = (min: number, max: number): MenuGroup => ({
  id: 1,
  name: 'Level',
  min_select: min,
  max_select: max,
  options: [
    { id: 10, name: 'A', price_delta: 0 },
    { id: 11, name: 'B', price_delta: 0 },
    { id: 12, name: 'C', price_delta: 0 },
  ],
});

describe('choosing options', () => {
  it.each([
    ['a single choice replaces', group(0, 1), [10], 11, [11]],
    ['an optional single choice clears on a second tap', group(0, 1), [10], 10, []],
    ['a required single choice stays on a second tap', group(1, 1), [10], 10, [10]],
    ['a multiple choice toggles on', group(0, 2), [10], 11, [10, 11]],
    ['a multiple choice toggles off', group(0, 2), [10, 11], 10, [11]],
    ['a full multiple choice takes no more', group(0, 2), [10, 11], 12, [10, 11]],
  ])('%s', (_name, rules, chosen, tapped, expected) => {
    expect(toggleOption(rules, chosen, tapped)).toEqual(expected);
  });

  it.each([
    [2, 2, 'Required · choose 2'],
    [1, 3, 'Required · choose 1–3'],
    [0, 1, 'Optional'],
    [0, 3, 'Optional · up to 3'],
  ])('states the rule of min %i max %i', (min, max, text) => {
    const t = english.getFixedT('en', 'pos');
    expect(
      groupRuleText((key, options) => t(key, options ?? {}), { min_select: min, max_select: max }),
    ).toBe(text);
  });
});

describe('item dialog', () => {
  let view: Rendered | null = null;
  afterEach(() => {
    view?.unmount();
    view = null;
  });

  const nasi: MenuItem = {
    id: 3,
    category_id: 1,
    name: 'Nasi Goreng',
    price: 25_000,
    modifier_groups: [
      {
        id: 7,
        name: 'Topping',
        min_select: 1,
        max_select: 2,
        options: [
          { id: 70, name: 'Telur', price_delta: 4_000 },
          { id: 71, name: 'Kerupuk', price_delta: 0 },
        ],
      },
    ],
  };
  const submit = () => document.querySelector<HTMLButtonElement>('[data-testid="item-submit"]')!;
  const option = (name: string) =>
    [...document.querySelectorAll('[role="checkbox"]')].find((node) =>
      node.textContent?.includes(name),
    )!;

  it('marks an incomplete choice on the first press and adds once it is complete', () => {
    const onSubmit = vi.fn();
    view = render(
      <ItemDialog
        item={nasi}
        line={null}
        onSubmit={onSubmit}
        onRemove={() => {}}
        onClose={() => {}}
      />,
    );
    // An option without a price beside one that costs extra reads "Free".
    expect(option('Kerupuk').textContent).toContain('Free');
    expect(option('Telur').textContent).toContain('+Rp 4.000');
    click(submit());
    expect(onSubmit).not.toHaveBeenCalled();
    expect(submit().disabled).toBe(true);
    expect(document.body.textContent).toContain('Required · choose 1–2');
    click(option('Kerupuk'));
    click(option('Telur'));
    expect(submit().textContent).toBe('Add · Rp 29.000');
    click(submit());
    // Options in group order, then option order, whatever order they were tapped in.
    expect(onSubmit).toHaveBeenCalledWith({
      itemId: 3,
      variantId: null,
      modifierOptionIds: [70, 71],
      quantity: 1,
      note: null,
    });
  });
});
