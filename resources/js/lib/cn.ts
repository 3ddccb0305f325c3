import { twMerge } from 'tailwind-merge';

/**
 * Joins class names, skipping the empty ones; of two Tailwind classes that set the same thing
 * the later one wins, so a caller's `className` can override a variant's colour or size.
 */
export function cn(...parts: (string | false | null | undefined)[]): string {
  return twMerge(parts.filter(Boolean).join(' '));
}
