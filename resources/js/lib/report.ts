// The arithmetic of the reports screen: comparisons, the hourly chart's axis and labels, shares.
// The server computes the figures; these functions only turn them into what the screen shows.
import { numberLocale } from '@/lib/format';

export type HourBucket = { hour: number; amount: number; count: number };

export type PaymentDetail = { detail: string | null; amount: number; count: number };
export type PaymentMethodRow = {
  method: string;
  amount: number;
  count: number;
  details: PaymentDetail[];
};
export type SourceRow = {
  source_code: string | null;
  source_name: string;
  amount: number;
  count: number;
};
export type TopItem = {
  key: string;
  item_id: number | null;
  name: string;
  quantity: number;
  revenue: number;
};

export type DailyReport = {
  date: string;
  total_sales: number;
  order_count: number;
  average_order_value: number;
  subtotal: number;
  discount_total: number;
  service_charge_total: number;
  tax_total: number;
  unpaid_count: number;
  unpaid_amount: number;
  cancelled_count: number;
  by_payment_method: PaymentMethodRow[];
  by_source: SourceRow[];
  top_items: TopItem[];
  by_hour: HourBucket[];
};

export type Headline = { sales: number; orders: number; average: number };

const UNITS = {
  id: [
    [1e12, 'T'],
    [1e9, 'M'],
    [1e6, 'jt'],
    [1e3, 'rb'],
  ],
  en: [
    [1e12, 'T'],
    [1e9, 'B'],
    [1e6, 'M'],
    [1e3, 'K'],
  ],
} as const;

/** "Rp 1,2jt", "Rp 25rb" (Indonesian) or "Rp 1.2M", "Rp 25K" (English); below 1,000 the number. */
export function compactMoney(value: number, language: string): string {
  const units = language === 'en' ? UNITS.en : UNITS.id;
  const sign = value < 0 ? '-' : '';
  const absolute = Math.abs(value);
  const format = (number: number, fraction: boolean) =>
    new Intl.NumberFormat(numberLocale(language), {
      maximumFractionDigits: fraction ? 1 : 0,
      useGrouping: false,
    }).format(number);
  // Largest unit first, so the next larger unit sits one index before.
  const index = units.findIndex(([size]) => absolute >= size);
  if (index < 0) return `${sign}Rp ${format(Math.round(absolute), false)}`;
  const [size, name] = units[index]!;
  const quotient = absolute / size;
  const tenths = Math.round(quotient * 10) / 10;
  const fraction = tenths < 10;
  const shown = fraction ? tenths : Math.round(quotient);
  if (shown >= 1000 && index > 0) return `${sign}Rp 1${units[index - 1]![1]}`;
  return `${sign}Rp ${format(shown, fraction)}${name}`;
}

export type Axis = { top: number; step: number; ticks: number[] };

/** Four intervals with a step of 1, 2, 5 or 10 times a power of ten that reach the highest bar. */
export function chartAxis(highest: number): Axis {
  if (!(highest > 0)) return { top: 1, step: 1, ticks: [0] };
  const raw = highest / 4;
  const magnitude = 10 ** Math.floor(Math.log10(raw));
  const multiplier = [1, 2, 5, 10].find((candidate) => candidate * magnitude >= raw) ?? 10;
  const step = multiplier * magnitude;
  const ticks = [0];
  for (let k = 1; ; k += 1) {
    ticks.push(k * step);
    if (k * step >= highest - 1e-9 * step) break;
  }
  return { top: ticks[ticks.length - 1]!, step, ticks };
}

/** A bar's height in percent of the axis; a non-zero amount is never thinner than 1 %. */
export function barPercent(amount: number, top: number): number {
  if (!(amount > 0) || !(top > 0)) return 0;
  return Math.max(1, (amount / top) * 100);
}

/** The hours from the first to the last one with an order on either day; null without orders. */
export function hourRange(
  report: HourBucket[],
  previous: HourBucket[],
): { from: number; to: number } | null {
  const busy = [...report, ...previous].filter((bucket) => bucket.count > 0).map((b) => b.hour);
  if (busy.length === 0) return null;
  return { from: Math.min(...busy), to: Math.max(...busy) };
}

/** The first hour with the highest amount; null when no hour sold anything. */
export function busiestHour(buckets: HourBucket[]): HourBucket | null {
  let best: HourBucket | null = null;
  for (const bucket of buckets)
    if (bucket.amount > 0 && (!best || bucket.amount > best.amount)) best = bucket;
  return best;
}

const pad = (hour: number) => String(hour).padStart(2, '0');

/** "09.00–10.00" in Indonesian, "09:00–10:00" in English. */
export function hourRangeText(hour: number, language: string): string {
  const separator = language === 'en' ? ':' : '.';
  return `${pad(hour)}${separator}00–${pad((hour + 1) % 24)}${separator}00`;
}

export const axisHourLabel = pad;

/** The day before's figures as they stood at this time of day (hour h, fraction f of it). */
export function sameTimeBasis(previous: HourBucket[], hour: number, fraction: number): Headline {
  let sales = 0;
  let orders = 0;
  for (const bucket of previous) {
    const weight = bucket.hour < hour ? 1 : bucket.hour === hour ? fraction : 0;
    sales += bucket.amount * weight;
    orders += bucket.count * weight;
  }
  const roundedSales = Math.round(sales);
  return {
    sales: roundedSales,
    orders,
    average: orders > 0 ? Math.round(roundedSales / orders) : 0,
  };
}

export function headlineOf(report: DailyReport): Headline {
  return {
    sales: report.total_sales,
    orders: report.order_count,
    average: report.average_order_value,
  };
}

/** The hour and the fraction of it that has passed, on the clock of a time zone. */
export function clockIn(
  timeZone: string,
  now: Date = new Date(),
): { hour: number; fraction: number } {
  let parts: Intl.DateTimeFormatPart[];
  try {
    parts = new Intl.DateTimeFormat('en-GB', {
      timeZone,
      hour: '2-digit',
      minute: '2-digit',
      hourCycle: 'h23',
    }).formatToParts(now);
  } catch {
    return clockIn('Asia/Jakarta', now);
  }
  const value = (type: string) => Number(parts.find((part) => part.type === type)?.value ?? 0);
  return { hour: value('hour'), fraction: value('minute') / 60 };
}

export type Change = { kind: 'none' } | { kind: 'same' } | { kind: 'up' | 'down'; percent: string };

/** The change against a basis; no basis above zero means there is nothing to compare. */
export function changeAgainst(current: number, basis: number, language: string): Change {
  if (!(basis > 0)) return { kind: 'none' };
  const change = (current - basis) / basis;
  if (Math.abs(change) < 0.005) return { kind: 'same' };
  return { kind: change > 0 ? 'up' : 'down', percent: wholePercent(Math.abs(change), language) };
}

function wholePercent(share: number, language: string): string {
  return `${new Intl.NumberFormat(numberLocale(language), { maximumFractionDigits: 0 }).format(
    Math.round(share * 100),
  )}%`;
}

/** A row's share of its card: "37%", "<1%" for a sliver, "0%" for nothing; the bar never below 1 %. */
export function shareOf(
  amount: number,
  total: number,
  language: string,
): { text: string; bar: number } {
  if (!(amount > 0) || !(total > 0)) return { text: '0%', bar: 0 };
  const share = amount / total;
  const bar = Math.max(1, share * 100);
  if (share < 0.005) return { text: '<1%', bar };
  return { text: wholePercent(share, language), bar };
}

/** WIB, WITA or WIT for Indonesia's zones; any other zone by its name. */
export function timeZoneLabel(zone: string): string {
  if (zone === 'Asia/Jakarta' || zone === 'Asia/Pontianak') return 'WIB';
  if (zone === 'Asia/Makassar') return 'WITA';
  if (zone === 'Asia/Jayapura') return 'WIT';
  return zone;
}

/** The business day before or after a "YYYY-MM-DD" day, in whole calendar days. */
export function shiftDay(day: string, days: number): string {
  const date = new Date(`${day}T00:00:00Z`);
  if (Number.isNaN(date.getTime())) return day;
  date.setUTCDate(date.getUTCDate() + days);
  return date.toISOString().slice(0, 10);
}

/** "17 Dec" / "17 Des": the day and the short month of a business day. */
export function shortDay(day: string, language: string): string {
  const date = new Date(`${day}T00:00:00Z`);
  if (Number.isNaN(date.getTime())) return day;
  return new Intl.DateTimeFormat(numberLocale(language), {
    day: 'numeric',
    month: 'short',
    timeZone: 'UTC',
  }).format(date);
}
