// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { click, render, type Rendered } from '@/test/render';
import { MenuGrid } from './menu-grid';
import type { MenuCategory, MenuItem } from './menu-types';

const categories: MenuCategory[] = [
  { id: 1, name: 'Kopi', color: 'amber' },
  { id: 2, name: 'Camilan', color: 'orange' },
  { id: 3, name: 'Kosong', color: 'slate' },
];
const items: MenuItem[] = [
  { id: 10, category_id: 2, name: 'Pisang Goreng', price: 18_000 },
  {
    id: 11,
    category_id: 1,
    name: 'Café Latte',
    description: 'Susu segar',
    price: 22_000,
    variants: [
      { id: 1, name: 'Hot', price: 22_000 },
      { id: 2, name: 'Iced', price: 25_000 },
    ],
  },
  { id: 12, category_id: 99, name: 'Air Mineral', price: 5_000, sold_out: true },
];

let view: Rendered | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
});

const headings = () => [...document.querySelectorAll('h2')].map((node) => node.textContent);
const tiles = () =>
  [...document.querySelectorAll<HTMLButtonElement>('[data-testid="menu-tile"]')].map(
    (node) => node.dataset.item,
  );
const chip = (name: string) =>
  [...document.querySelectorAll('[data-testid="category-chips"] button')].find(
    (node) => node.textContent === name,
  )!;

function type(text: string) {
  const input = document.querySelector<HTMLInputElement>('[data-testid="menu-search"]')!;
  act(() => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setter.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('menu grid', () => {
  it('groups by category, puts items of unknown categories last and marks prices', () => {
    view = render(
      <MenuGrid
        categories={categories}
        items={items}
        inCart={new Map([[10, 3]])}
        onPick={() => {}}
      />,
    );
    // A category without items gets neither a heading nor a chip.
    expect(headings()).toEqual(['Kopi', 'Camilan']);
    expect(tiles()).toEqual(['Café Latte', 'Pisang Goreng', 'Air Mineral']);
    expect(chip('Kosong')).toBeUndefined();
    const latte = document.querySelector('[data-item="Café Latte"]')!;
    expect(latte.textContent).toContain('Rp 22.000+');
    const water = document.querySelector<HTMLButtonElement>('[data-item="Air Mineral"]')!;
    expect(water.disabled).toBe(true);
    expect(water.textContent).toContain('Sold out');
    expect(
      document.querySelector('[data-item="Pisang Goreng"] [data-testid="tile-quantity"]')
        ?.textContent,
    ).toBe('3');
  });

  it('searches name and description without accents, and a chip clears the search', () => {
    view = render(
      <MenuGrid categories={categories} items={items} inCart={new Map()} onPick={() => {}} />,
    );
    type('  CAFE ');
    expect(tiles()).toEqual(['Café Latte']);
    expect(headings()).toEqual([]);
    type('segar');
    expect(tiles()).toEqual(['Café Latte']);
    type('sate');
    expect(document.body.textContent).toContain('No menu items found');
    click(chip('Camilan'));
    expect(document.querySelector<HTMLInputElement>('[data-testid="menu-search"]')!.value).toBe('');
    expect(tiles()).toEqual(['Pisang Goreng']);
  });

  it('says so when the menu is empty', () => {
    view = render(
      <MenuGrid categories={categories} items={[]} inCart={new Map()} onPick={() => {}} />,
    );
    expect(document.body.textContent).toContain('No menu items yet');
    expect(document.body.textContent).toContain('Add items on the Menu page.');
  });
});
