import { describe, expect, it } from 'vitest';
import { newOutletForm, outletBody } from './outlet-form';
import { parseRate, rateInput, rateText, rateToBps } from './rates';

describe('outlet rates', () => {
  it.each([
    ['11,5', 1150],
    ['11.5', 1150],
    ['10', 1000],
    ['0', 0],
    ['100', 10_000],
    ['12,25', 1225],
    ['0,01', 1],
    ['150', -100],
    ['100,01', -100],
    ['12,345', -100],
    ['1000', -100],
    ['', -100],
    [',5', -100],
    ['1,2,3', -100],
  ])('"%s" is sent as %d bps', (text, bps) => {
    expect(rateToBps(text)).toBe(bps);
  });

  it('keeps only digits and decimal marks, at most six characters', () => {
    expect(rateInput('abc')).toBe('');
    expect(rateInput('1a1,5%')).toBe('11,5');
    expect(rateInput('12.3456789')).toBe('12.345');
  });

  it('shows a stored rate with the language decimal separator and reads it back', () => {
    expect(rateText(1150, 'id')).toBe('11,5');
    expect(rateText(1150, 'en')).toBe('11.5');
    expect(rateText(1000, 'id')).toBe('10');
    for (const language of ['id', 'en'])
      for (const bps of [0, 1, 1150, 1225, 10_000]) {
        expect(parseRate(rateText(bps, language))).toBe(bps);
      }
  });

  it('sends the form with the server defaults, a null phone and an empty first number as 0', () => {
    const form = { ...newOutletForm('id'), name: 'Senja 2', phone: '  ', first_order_number: '' };
    expect(outletBody(form)).toEqual({
      name: 'Senja 2',
      address: '',
      phone: null,
      receipt_footer: '',
      receipt_payment_details: true,
      kitchen_enabled: true,
      checker_enabled: false,
      random_order_numbers: false,
      first_order_number: 0,
      tax_enabled: false,
      tax_name: 'PB1',
      tax_rate_bps: 1000,
      service_charge_enabled: false,
      service_charge_rate_bps: 500,
    });
    expect(outletBody({ ...form, tax_rate: '11,5', first_order_number: '0042' })).toMatchObject({
      tax_rate_bps: 1150,
      first_order_number: 42,
    });
  });
});
