import { describe, expect, it } from 'vitest';
import {
  barPercent,
  busiestHour,
  chartAxis,
  changeAgainst,
  clockIn,
  compactMoney,
  hourRange,
  hourRangeText,
  sameTimeBasis,
  shareOf,
  shiftDay,
  timeZoneLabel,
  type HourBucket,
} from '@/lib/report';

const day = (entries: Record<number, [number, number]>): HourBucket[] =>
  Array.from({ length: 24 }, (_, hour) => ({
    hour,
    amount: entries[hour]?.[0] ?? 0,
    count: entries[hour]?.[1] ?? 0,
  }));

describe('compact money labels', () => {
  it.each([
    [1_234_567, 'Rp 1,2jt', 'Rp 1.2M'],
    [999_999, 'Rp 1jt', 'Rp 1M'],
    [950, 'Rp 950', 'Rp 950'],
    [25_000, 'Rp 25rb', 'Rp 25K'],
    [1_000_000, 'Rp 1jt', 'Rp 1M'],
    [12_340_000, 'Rp 12jt', 'Rp 12M'],
    [2_500_000_000, 'Rp 2,5M', 'Rp 2.5B'],
    [3_000_000_000_000, 'Rp 3T', 'Rp 3T'],
    [9_960, 'Rp 10rb', 'Rp 10K'],
    [-1_500, '-Rp 1,5rb', '-Rp 1.5K'],
    [0, 'Rp 0', 'Rp 0'],
  ])('%d is %s / %s', (value, indonesian, english) => {
    expect(compactMoney(value, 'id')).toBe(indonesian);
    expect(compactMoney(value, 'en')).toBe(english);
  });
});

describe('chart axis', () => {
  it.each([
    [730_000, 200_000, [0, 200_000, 400_000, 600_000, 800_000]],
    [100, 50, [0, 50, 100]],
    [4, 1, [0, 1, 2, 3, 4]],
    [45_000, 20_000, [0, 20_000, 40_000, 60_000]],
  ])('a highest bar of %d steps by %d', (highest, step, ticks) => {
    const axis = chartAxis(highest);
    expect(axis.step).toBe(step);
    expect(axis.ticks).toEqual(ticks);
    expect(axis.top).toBe(ticks[ticks.length - 1]);
  });

  it('draws 0 to 1 with the single tick 0 when nothing sold', () => {
    expect(chartAxis(0)).toEqual({ top: 1, step: 1, ticks: [0] });
  });

  it('keeps a small amount visible and an empty hour flat', () => {
    expect(barPercent(1, 800_000)).toBe(1);
    expect(barPercent(400_000, 800_000)).toBe(50);
    expect(barPercent(0, 800_000)).toBe(0);
  });
});

describe('hours', () => {
  it('spans the busy hours of both days, or nothing', () => {
    expect(hourRange(day({ 14: [20_000, 1] }), day({}))).toEqual({ from: 14, to: 14 });
    expect(hourRange(day({ 14: [20_000, 1] }), day({ 9: [5_000, 1], 20: [1, 1] }))).toEqual({
      from: 9,
      to: 20,
    });
    expect(hourRange(day({}), day({}))).toBeNull();
  });

  it('names the first of the busiest hours', () => {
    expect(busiestHour(day({ 9: [50_000, 2], 12: [80_000, 3], 15: [80_000, 1] }))?.hour).toBe(12);
    expect(busiestHour(day({}))).toBeNull();
  });

  it('writes hour ranges the way each language does', () => {
    expect(hourRangeText(9, 'id')).toBe('09.00–10.00');
    expect(hourRangeText(9, 'en')).toBe('09:00–10:00');
  });

  it('reads the clock of the outlet’s zone', () => {
    const at = new Date('2026-12-18T03:30:00Z');
    expect(clockIn('Asia/Jakarta', at)).toEqual({ hour: 10, fraction: 0.5 });
    expect(clockIn('Asia/Jayapura', at)).toEqual({ hour: 12, fraction: 0.5 });
  });
});

describe('comparison', () => {
  it('counts the current hour of yesterday by the part of it that has passed', () => {
    const basis = sameTimeBasis(
      day({ 9: [40_000, 1], 10: [100_000, 2], 11: [70_000, 1] }),
      10,
      0.5,
    );
    expect(basis).toEqual({ sales: 90_000, orders: 2, average: 45_000 });
  });

  it('has no average without orders', () => {
    expect(sameTimeBasis(day({ 12: [10_000, 1] }), 10, 0.5)).toEqual({
      sales: 0,
      orders: 0,
      average: 0,
    });
  });

  it.each([
    [120, 100, { kind: 'up', percent: '20%' }],
    [80, 100, { kind: 'down', percent: '20%' }],
    [1004, 1000, { kind: 'same' }],
    [50, 0, { kind: 'none' }],
  ] as const)('%d against %d', (current, basis, change) => {
    expect(changeAgainst(current, basis, 'en')).toEqual(change);
  });
});

describe('shares', () => {
  it.each([
    [3, 1000, '<1%', 1],
    [370, 1000, '37%', 37],
    [0, 1000, '0%', 0],
    [10, 0, '0%', 0],
    [5, 1000, '1%', 1],
  ])('%d of %d is %s', (amount, total, text, bar) => {
    const share = shareOf(amount, total, 'id');
    expect(share.text).toBe(text);
    expect(share.bar).toBeCloseTo(bar, 5);
  });
});

describe('days and zones', () => {
  it('steps whole calendar days across months and years', () => {
    expect(shiftDay('2026-03-01', -1)).toBe('2026-02-28');
    expect(shiftDay('2026-12-31', 1)).toBe('2027-01-01');
  });

  it.each([
    ['Asia/Jakarta', 'WIB'],
    ['Asia/Pontianak', 'WIB'],
    ['Asia/Makassar', 'WITA'],
    ['Asia/Jayapura', 'WIT'],
    ['Europe/Amsterdam', 'Europe/Amsterdam'],
  ])('%s is %s', (zone, label) => {
    expect(timeZoneLabel(zone)).toBe(label);
  });
});
