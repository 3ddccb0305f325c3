import { describe, expect, it } from 'vitest';
import { CATEGORY_COLORS } from '@/lib/colors';
import { newCategoryColor } from './category-color';

const using = (...colors: string[]) => colors.map((color) => ({ color }));

describe('a new category colour', () => {
  it.each([
    ['the first for the first category', using(), 'blue'],
    ['the first one unused', using('blue', 'green', 'teal'), 'amber'],
    ['a gap left by a deleted category', using('blue', 'green'), 'teal'],
    ['blue when eight categories use all eight', using(...CATEGORY_COLORS), 'blue'],
    ['teal with nine', using(...CATEGORY_COLORS, 'blue'), 'teal'],
  ])('%s', (_name, categories, expected) => {
    expect(newCategoryColor(categories)).toBe(expected);
  });
});
