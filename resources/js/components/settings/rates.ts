import { numberLocale } from '@/lib/format';

/** What a rate field keeps of typed text: digits and either decimal mark, six characters. */
export function rateInput(text: string): string {
  return text.replace(/[^\d.,]/g, '').slice(0, 6);
}

/**
 * The rate in basis points, or null when the text is not one to three digits with up to two
 * decimals and at most 100. Both marks count as the decimal separator, whatever the language.
 */
export function parseRate(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d{1,3}([.,]\d{1,2})?$/.test(trimmed)) return null;
  const value = Number(trimmed.replace(',', '.'));
  if (value > 100) return null;
  return Math.round(value * 100);
}

/** Sent as −100 when unreadable, so the server refuses it under the field instead of guessing. */
export function rateToBps(text: string): number {
  return parseRate(text) ?? -100;
}

/** A stored rate as the field shows it, with the language's decimal separator ("11,5"). */
export function rateText(bps: number, language: string): string {
  return new Intl.NumberFormat(numberLocale(language), {
    maximumFractionDigits: 2,
    useGrouping: false,
  }).format(bps / 100);
}
