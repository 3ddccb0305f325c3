import { describe, expect, it } from 'vitest';
import { currentTab } from './menu-frame';

describe('the current menu tab', () => {
  it.each([
    ['/menu', 'items'],
    ['/menu?category=3', 'items'],
    ['/menu/items/create', null],
    ['/menu/items/7/edit', null],
    ['/menu/categories', 'categories'],
    ['/menu/categories?new=1', 'categories'],
    ['/menu/modifiers', 'modifiers'],
    ['/menu/modifiersx', null],
  ])('%s', (url, tab) => {
    expect(currentTab(url)).toBe(tab);
  });
});
