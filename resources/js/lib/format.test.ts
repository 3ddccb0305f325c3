import { describe, expect, it } from 'vitest';
import {
  dateFormatters,
  formatDigits,
  formatElapsed,
  formatMoney,
  formatPercent,
  formatPriceRange,
  isValidAmount,
  normalizeSearch,
  orderTypeLabel,
  parseMoneyInput,
  paymentLabel,
  percentToBps,
  priceRange,
  rateOf,
  roundLabel,
  selectionRuleText,
  sourceLabel,
} from './format';
import { createI18n } from './i18n';
import { formatPhone, normalizePhone, whatsappLink } from './phone';

describe('money', () => {
  it.each([
    [1234567, 'Rp 1.234.567', '1.234.567'],
    [-2500, '-Rp 2.500', '2.500'],
    [0, 'Rp 0', '0'],
    [999, 'Rp 999', '999'],
    [1000, 'Rp 1.000', '1.000'],
    [10_000_000_000, 'Rp 10.000.000.000', '10.000.000.000'],
    [1499.5, 'Rp 1.500', '1.500'],
    [-0.2, 'Rp 0', '0'],
  ])('%d', (amount, money, digits) => {
    expect(formatMoney(amount)).toBe(money);
    expect(formatDigits(amount)).toBe(digits);
  });

  it.each([
    ['Rp 12.500', 12500],
    ['12a3', 123],
    ['', null],
    ['Rp', null],
    ['99999999999999999999', null],
  ])('parses %j', (text, value) => {
    expect(parseMoneyInput(text)).toBe(value);
  });

  it.each([
    [0, true],
    [10_000_000_000, true],
    [10_000_000_001, false],
    [-1, false],
    [1.5, false],
    [Number.NaN, false],
    ['100', false],
  ])('amount %j valid: %j', (value, valid) => {
    expect(isValidAmount(value)).toBe(valid);
  });

  it.each([
    [12_345, 1000, 1235],
    [12_345, 0, 0],
    [5, 1000, 1],
    [4, 1000, 0],
    [10_000_000_000, 10_000, 10_000_000_000],
  ])('rate of %d at %d bps is %d', (amount, bps, share) => {
    expect(rateOf(amount, bps)).toBe(share);
  });

  it.each([
    [11, 1100],
    [12.5, 1250],
    [0.015, 2],
    [1.005, 100],
  ])('percent %d is %d bps', (percent, bps) => {
    expect(percentToBps(percent)).toBe(bps);
  });

  it.each([
    [1100, 'id', '11%'],
    [1250, 'id', '12,5%'],
    [1250, 'en', '12.5%'],
    [1234, 'en', '12.34%'],
    [10_000, 'id', '100%'],
  ])('percent text of %d bps in %s', (bps, language, text) => {
    expect(formatPercent(bps, language)).toBe(text);
  });
});

describe('dates', () => {
  // 2025-01-01 17:30 UTC is already 2 January, 00:30 in Jakarta.
  const instant = '2025-01-01T17:30:00Z';

  it('formats in the outlet time zone', () => {
    const en = dateFormatters('en', 'Asia/Jakarta');
    expect(en.time(instant)).toBe('00:30');
    expect(en.date(instant)).toBe('2 Jan 2025');
    expect(en.longDate(instant)).toBe('Thursday, 2 January 2025');
    expect(en.dateTime(instant)).toBe('2 Jan 2025 00:30');
    expect(dateFormatters('en', 'Asia/Makassar').time(instant)).toBe('01:30');
  });

  it('uses the Indonesian number locale for id', () => {
    const id = dateFormatters('id', 'Asia/Jakarta');
    expect(id.longDate(instant)).toBe('Kamis, 2 Januari 2025');
    expect(id.time(instant)).toBe('00.30');
  });

  it('falls back to Jakarta for an unknown zone', () => {
    expect(dateFormatters('en', 'Mars/Base').time(instant)).toBe('00:30');
  });

  it('never shifts a business date', () => {
    expect(dateFormatters('en', 'Pacific/Kiritimati').businessDate('2025-01-02')).toBe(
      'Thursday, 2 January 2025',
    );
    expect(dateFormatters('en', 'Pacific/Pago_Pago').businessDate('2025-01-02')).toBe(
      'Thursday, 2 January 2025',
    );
  });

  it.each([
    [59_999, '0:59'],
    [3_600_000, '1:00:00'],
    [3_599_999, '59:59'],
    [-5_000, '0:00'],
    [90_061_000, '25:01:01'],
  ])('elapsed %d ms', (ms, text) => {
    expect(formatElapsed(ms)).toBe(text);
  });
});

describe('phone', () => {
  it.each([
    ['0812-3456-7890', '6281234567890'],
    ['+62 812 3456 7890', '6281234567890'],
    ['0062 812 3456 7890', '6281234567890'],
    ['812345678', '62812345678'],
    ['6221123456', '6221123456'],
    ['12345', null],
    ['+62 0812 3456 7890', null],
    ['0812', null],
    ['62812345678901234', null],
    ['', null],
  ])('normalises %j', (text, number) => {
    expect(normalizePhone(text)).toBe(number);
  });

  it.each([
    ['0812-3456-7890', '+62 812-3456-7890'],
    ['62812345678', '+62 812-3456-78'],
    ['not a number', 'not a number'],
  ])('shows %j', (text, shown) => {
    expect(formatPhone(text)).toBe(shown);
  });

  it('links to the chat, or only carries the text', () => {
    expect(whatsappLink('0812-3456-7890', 'Struk #12 & terima kasih')).toBe(
      'https://wa.me/6281234567890?text=Struk%20%2312%20%26%20terima%20kasih',
    );
    expect(whatsappLink('123', 'Hi')).toBe('https://wa.me/?text=Hi');
  });
});

describe('search normalisation', () => {
  it.each([
    ['  Café Latte ', 'cafe latte'],
    ['ÉS TÉH', 'es teh'],
    ['Nasi Goreng', 'nasi goreng'],
  ])('%j', (text, normal) => {
    expect(normalizeSearch(text)).toBe(normal);
  });
});

describe('labels', () => {
  const en = createI18n('en');
  const id = createI18n('id');
  const t = (key: string, options?: Record<string, unknown>) => en.t(key, options);
  const tId = (key: string, options?: Record<string, unknown>) => id.t(key, options);

  it.each([
    [{ code: 'gofood', name: 'Go Food Jakarta' }, 'GoFood'],
    [{ code: 'walk_in', name: 'x' }, 'Offline / Walk-in'],
    [{ code: 'unknown_code', name: 'Their name' }, 'Their name'],
    [{ code: null, name: 'Catering' }, 'Catering'],
  ])('source %j', (source, label) => {
    expect(sourceLabel(t, source)).toBe(label);
  });

  it.each([
    [{ method: 'cash' }, 'Cash'],
    [{ method: 'ewallet', method_detail: 'gopay' }, 'E-wallet · GoPay'],
    [{ method: 'card', method_detail: 'credit' }, 'Debit/Credit card · Credit'],
    [{ method: 'marketplace', method_detail: 'shopeefood' }, 'Paid via marketplace · ShopeeFood'],
    [{ method: 'marketplace', method_detail: 'Lokal App' }, 'Paid via marketplace · Lokal App'],
    [{ method: 'bank_transfer', method_detail: 'BCA' }, 'Bank transfer · BCA'],
  ])('payment %j', (payment, label) => {
    expect(paymentLabel(t, payment)).toBe(label);
  });

  it('labels order types with their table', () => {
    expect(orderTypeLabel(t, { type: 'dine_in', table_number: '7' })).toBe('Dine-in · Table 7');
    expect(orderTypeLabel(tId, { type: 'dine_in', table_number: '7' })).toBe('Dine-in · Meja 7');
    expect(orderTypeLabel(t, { type: 'takeaway', table_number: null })).toBe('Takeaway');
  });

  it.each([
    [0, 'Original order'],
    [1, 'Original order'],
    [2, 'Addition 1'],
    [4, 'Addition 3'],
  ])('round %d', (round, label) => {
    expect(roundLabel(t, round)).toBe(label);
  });

  it('gives the price range of an item', () => {
    expect(priceRange({ price: 15000 })).toEqual({ min: 15000, max: 15000 });
    expect(priceRange({ price: 0, variants: [{ price: 18000 }, { price: 12000 }] })).toEqual({
      min: 12000,
      max: 18000,
    });
    expect(formatPriceRange({ price: 0, variants: [{ price: 12000 }, { price: 18000 }] })).toBe(
      'Rp 12.000 – Rp 18.000',
    );
  });

  it.each([
    [0, 1, 'Optional, pick 1'],
    [0, 3, 'Optional, up to 3'],
    [1, 1, 'Pick 1'],
    [2, 2, 'Pick 2'],
    [1, 3, 'Pick 1–3'],
  ])('selection rule %d..%d', (min, max, text) => {
    expect(selectionRuleText(t, { min_select: min, max_select: max })).toBe(text);
  });
});
