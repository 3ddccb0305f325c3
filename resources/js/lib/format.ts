// Shared number, date and label formatting. Every screen formats money, rates and dates through
// these functions so that the register, the kitchen and the receipts always agree.

export type Language = 'id' | 'en';

/** The largest amount an order or price may reach. */
export const AMOUNT_CEILING = 10_000_000_000;
/** The largest value the money input accepts (one digit less than the ceiling's width). */
export const MONEY_INPUT_MAX = 9_999_999_999;

export const DEFAULT_TIMEZONE = 'Asia/Jakarta';

function groupDigits(whole: number): string {
  // Grouped by hand: both languages use "." and Intl's grouping differs between engines.
  return String(whole).replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

/** "Rp 1.234.567"; negatives as "-Rp 2.500". */
export function formatMoney(amount: number): string {
  const whole = Math.round(amount);
  const text = `Rp ${groupDigits(Math.abs(whole))}`;
  return whole < 0 ? `-${text}` : text;
}

/** The grouped digits of the absolute, rounded amount, without currency or sign. */
export function formatDigits(amount: number): string {
  return groupDigits(Math.abs(Math.round(amount)));
}

/** The number in a money input's text; null when it holds no digits or too many to be exact. */
export function parseMoneyInput(text: string): number | null {
  const digits = text.replace(/\D/g, '');
  if (digits === '') return null;
  const value = Number(digits);
  return Number.isSafeInteger(value) ? value : null;
}

export function isValidAmount(value: unknown): value is number {
  return (
    typeof value === 'number' &&
    Number.isSafeInteger(value) &&
    value >= 0 &&
    value <= AMOUNT_CEILING
  );
}

/** The share of an amount at a rate in basis points, rounded half up like the server. */
export function rateOf(amount: number, bps: number): number {
  return Math.floor((amount * bps + 5_000) / 10_000);
}

export function percentToBps(percent: number): number {
  return Math.round(percent * 100);
}

export function numberLocale(language: string): string {
  return language === 'en' ? 'en-GB' : 'id-ID';
}

/** "11%", "12,5%" (Indonesian) or "12.5%" (English). */
export function formatPercent(bps: number, language: string): string {
  const number = new Intl.NumberFormat(numberLocale(language), {
    maximumFractionDigits: 2,
    useGrouping: false,
  }).format(bps / 100);
  return `${number}%`;
}

export type DateFormatters = {
  date: (value: Date | string | number) => string;
  longDate: (value: Date | string | number) => string;
  time: (value: Date | string | number) => string;
  dateTime: (value: Date | string | number) => string;
  /** A "YYYY-MM-DD" business day as a long date; it never shifts with the time zone. */
  businessDate: (day: string) => string;
};

function usableTimezone(timezone: string | null | undefined): string {
  if (!timezone) return DEFAULT_TIMEZONE;
  try {
    new Intl.DateTimeFormat('en-GB', { timeZone: timezone });
    return timezone;
  } catch {
    return DEFAULT_TIMEZONE;
  }
}

export function dateFormatters(language: string, timezone?: string | null): DateFormatters {
  const locale = numberLocale(language);
  const timeZone = usableTimezone(timezone);
  const date = new Intl.DateTimeFormat(locale, {
    day: 'numeric',
    month: 'short',
    year: 'numeric',
    timeZone,
  });
  const longOptions: Intl.DateTimeFormatOptions = {
    weekday: 'long',
    day: 'numeric',
    month: 'long',
    year: 'numeric',
  };
  const longDate = new Intl.DateTimeFormat(locale, { ...longOptions, timeZone });
  const utcLongDate = new Intl.DateTimeFormat(locale, { ...longOptions, timeZone: 'UTC' });
  const time = new Intl.DateTimeFormat(locale, {
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
    timeZone,
  });
  const toDate = (value: Date | string | number) =>
    value instanceof Date ? value : new Date(value);
  return {
    date: (value) => date.format(toDate(value)),
    longDate: (value) => longDate.format(toDate(value)),
    time: (value) => time.format(toDate(value)),
    dateTime: (value) => `${date.format(toDate(value))} ${time.format(toDate(value))}`,
    businessDate: (day) => {
      const midnight = new Date(`${day}T00:00:00Z`);
      return Number.isNaN(midnight.getTime()) ? day : utcLongDate.format(midnight);
    },
  };
}

/** "m:ss", or "h:mm:ss" from one hour on; a negative duration counts as zero. */
export function formatElapsed(milliseconds: number): string {
  const seconds = Math.max(0, Math.floor(milliseconds / 1000));
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  const rest = String(seconds % 60).padStart(2, '0');
  if (hours > 0) return `${hours}:${String(minutes).padStart(2, '0')}:${rest}`;
  return `${minutes}:${rest}`;
}

/** The form every search box compares: no accents, lower case, trimmed. */
export function normalizeSearch(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase().trim();
}

export type Translate = (key: string, options?: Record<string, unknown>) => string;

export type SourceLike = { code?: string | null; name: string };

export function sourceLabel(t: Translate, source: SourceLike): string {
  if (!source.code) return source.name;
  return t(`common:sources.${source.code}`, { defaultValue: source.name });
}

export type PaymentLike = { method: string; method_detail?: string | null };

const detailGroups: Record<string, string> = {
  ewallet: 'common:ewallets',
  card: 'common:cardTypes',
  marketplace: 'common:sources',
};

export function paymentLabel(t: Translate, payment: PaymentLike): string {
  const method = t(`common:paymentMethods.${payment.method}`, { defaultValue: payment.method });
  const detail = payment.method_detail?.trim();
  if (!detail) return method;
  const group = detailGroups[payment.method];
  const detailText = group ? t(`${group}.${detail}`, { defaultValue: detail }) : detail;
  return `${method} · ${detailText}`;
}

export type OrderTypeLike = { type: string; table_number?: string | null };

export function orderTypeLabel(t: Translate, order: OrderTypeLike): string {
  const type = t(`common:orderTypeShort.${order.type}`, { defaultValue: order.type });
  const table = order.table_number?.trim();
  return table ? `${type} · ${t('common:table', { table })}` : type;
}

export function roundLabel(t: Translate, round: number): string {
  if (round <= 1) return t('common:round.first');
  return t('common:round.added', { n: round - 1 });
}

export type PricedItem = { price: number; variants?: { price: number }[] | null };

export function priceRange(item: PricedItem): { min: number; max: number } {
  const prices = (item.variants ?? []).map((variant) => variant.price);
  if (prices.length === 0) return { min: item.price, max: item.price };
  return { min: Math.min(...prices), max: Math.max(...prices) };
}

export function formatPriceRange(item: PricedItem): string {
  const { min, max } = priceRange(item);
  return min === max ? formatMoney(min) : `${formatMoney(min)} – ${formatMoney(max)}`;
}

export type SelectionRule = { min_select: number; max_select: number };

export function selectionRuleText(t: Translate, group: SelectionRule): string {
  const { min_select: min, max_select: max } = group;
  if (min <= 0) {
    return max <= 1 ? t('menu:rule.optionalSingle') : t('menu:rule.optionalUpTo', { max });
  }
  if (min === max) return t('menu:rule.exactly', { count: min });
  return t('menu:rule.range', { min, max });
}
