import { describe, expect, it } from 'vitest';
import { cn } from '@/lib/cn';

describe('cn', () => {
  it.each([
    // The outline button's text colour, overridden for the red sign-out.
    ['text-slate-900 hover:bg-slate-50', 'text-red-600', 'hover:bg-slate-50 text-red-600'],
    // Our own palette (brand) conflicts like the built-in ones.
    ['bg-brand-600 text-white', 'bg-emerald-700', 'text-white bg-emerald-700'],
    ['h-10 px-4', 'h-12', 'px-4 h-12'],
    // Variants are kept apart: a dark-mode colour does not replace the light one.
    ['text-slate-900 dark:text-slate-100', 'dark:text-red-400', 'text-slate-900 dark:text-red-400'],
    // A text size and a text colour are different things.
    ['text-sm text-slate-600', 'text-red-600', 'text-sm text-red-600'],
  ])('%s + %s', (base, extra, merged) => {
    expect(cn(base, extra)).toBe(merged);
  });

  it('skips empty parts', () => {
    expect(cn('a', false, null, undefined, '', 'b')).toBe('a b');
  });
});
