// Colour classes for categories and order sources, written out whole so the style sheet keeps them.

export const CATEGORY_COLORS = [
  'blue',
  'teal',
  'green',
  'amber',
  'orange',
  'rose',
  'violet',
  'slate',
] as const;
export type CategoryColor = (typeof CATEGORY_COLORS)[number];

const categoryClasses: Record<CategoryColor, { tile: string; dot: string }> = {
  blue: {
    tile: 'bg-blue-100 text-blue-800 dark:bg-blue-500/20 dark:text-blue-100',
    dot: 'bg-blue-500',
  },
  teal: {
    tile: 'bg-teal-100 text-teal-800 dark:bg-teal-500/20 dark:text-teal-100',
    dot: 'bg-teal-500',
  },
  green: {
    tile: 'bg-green-100 text-green-800 dark:bg-green-500/20 dark:text-green-100',
    dot: 'bg-green-500',
  },
  amber: {
    tile: 'bg-amber-100 text-amber-900 dark:bg-amber-500/20 dark:text-amber-100',
    dot: 'bg-amber-500',
  },
  orange: {
    tile: 'bg-orange-100 text-orange-900 dark:bg-orange-500/20 dark:text-orange-100',
    dot: 'bg-orange-500',
  },
  rose: {
    tile: 'bg-rose-100 text-rose-800 dark:bg-rose-500/20 dark:text-rose-100',
    dot: 'bg-rose-500',
  },
  violet: {
    tile: 'bg-violet-100 text-violet-800 dark:bg-violet-500/20 dark:text-violet-100',
    dot: 'bg-violet-500',
  },
  slate: {
    tile: 'bg-slate-200 text-slate-800 dark:bg-slate-700 dark:text-slate-100',
    dot: 'bg-slate-500',
  },
};

export function toCategoryColor(value: unknown): CategoryColor {
  return (CATEGORY_COLORS as readonly unknown[]).includes(value)
    ? (value as CategoryColor)
    : 'slate';
}

export function categoryColor(value: unknown): { tile: string; dot: string } {
  return categoryClasses[toCategoryColor(value)];
}

export type BadgeTone = 'gray' | 'blue' | 'amber' | 'green' | 'red' | 'violet' | 'orange';

export const orderStatusTone: Record<string, BadgeTone> = {
  new: 'blue',
  preparing: 'amber',
  ready: 'green',
  completed: 'gray',
  cancelled: 'red',
};

export const paymentStatusTone: Record<string, BadgeTone> = {
  unpaid: 'orange',
  paid: 'green',
  refunded: 'violet',
};

const sourceClasses: Record<string, string> = {
  walk_in: 'bg-slate-100 text-slate-700 dark:bg-slate-700 dark:text-slate-100',
  whatsapp: 'bg-green-100 text-green-800 dark:bg-green-500/20 dark:text-green-200',
  instagram: 'bg-pink-100 text-pink-800 dark:bg-pink-500/20 dark:text-pink-200',
  tiktok_shop: 'bg-slate-900 text-white dark:bg-black dark:text-white',
  shopee: 'bg-orange-100 text-orange-800 dark:bg-orange-500/20 dark:text-orange-200',
  shopeefood: 'bg-orange-100 text-orange-800 dark:bg-orange-500/20 dark:text-orange-200',
  tokopedia: 'bg-emerald-100 text-emerald-800 dark:bg-emerald-500/20 dark:text-emerald-200',
  gofood: 'bg-red-100 text-red-800 dark:bg-red-500/20 dark:text-red-200',
  grabfood: 'bg-green-100 text-green-800 dark:bg-green-500/20 dark:text-green-200',
  website: 'bg-brand-50 text-brand-700 dark:bg-brand-500/20 dark:text-brand-100',
  other: 'bg-slate-100 text-slate-700 dark:bg-slate-700 dark:text-slate-100',
};

const customSource = 'bg-violet-100 text-violet-800 dark:bg-violet-500/20 dark:text-violet-200';

/** Built-in sources have their brand's colour; the business's own sources are violet. */
export function sourceColor(code: string | null | undefined): string {
  if (!code) return customSource;
  return sourceClasses[code] ?? sourceClasses.other!;
}

const sourceDots: Record<string, string> = {
  walk_in: 'bg-slate-500',
  whatsapp: 'bg-green-500',
  instagram: 'bg-pink-500',
  tiktok_shop: 'bg-slate-900 dark:bg-white',
  shopee: 'bg-orange-500',
  shopeefood: 'bg-orange-500',
  tokopedia: 'bg-emerald-500',
  gofood: 'bg-red-500',
  grabfood: 'bg-green-600',
  website: 'bg-brand-500',
  other: 'bg-slate-400',
};

/** The dot beside a source in lists and reports, in the colour of its badge. */
export function sourceDotColor(code: string | null | undefined): string {
  if (!code) return 'bg-violet-500';
  return sourceDots[code] ?? sourceDots.other!;
}
