import { CATEGORY_COLORS, type CategoryColor } from '@/lib/colors';

/** A new category takes the first colour nobody uses yet, then the colours go round again. */
export function newCategoryColor(categories: { color: string }[]): CategoryColor {
  const used = new Set(categories.map((category) => category.color));
  return (
    CATEGORY_COLORS.find((color) => !used.has(color)) ??
    CATEGORY_COLORS[categories.length % CATEGORY_COLORS.length]!
  );
}
