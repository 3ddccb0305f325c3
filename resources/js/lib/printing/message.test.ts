import { describe, expect, it } from 'vitest';
import { createI18n } from '@/lib/i18n';
import { receiptLink } from '@/lib/printing/link';
import { receiptMessage } from '@/lib/printing/message';
import type { ReceiptOrder } from '@/lib/printing/receipt';

const order: ReceiptOrder = {
  number: 12,
  created_at: '2027-01-04T05:30:00Z',
  type: 'takeaway',
  table_number: null,
  customer_name: 'Budi',
  customer_whatsapp: '081234567890',
  status: 'completed',
  payment_status: 'paid',
  subtotal: 53_000,
  discount_amount: 3_000,
  service_charge_rate_bps: 0,
  service_charge_amount: 0,
  tax_name: null,
  tax_rate_bps: 0,
  tax_amount: 0,
  total: 50_000,
  receipt_token: 'abcdefghijklmnop1234',
  items: [
    {
      item_name: 'Nasi Goreng',
      variant_name: 'Jumbo',
      quantity: 2,
      unit_price: 24_000,
      line_total: 48_000,
    },
    { item_name: 'Es Teh', quantity: 1, unit_price: 5_000, line_total: 5_000 },
  ],
  payments: [
    { id: 3, status: 'failed', method: 'card', method_detail: 'debit' },
    { id: 2, status: 'succeeded', method: 'ewallet', method_detail: 'gopay' },
  ],
};

const business = { name: 'Kopi Senja' };
const link = 'http://192.168.1.23:8787/r/abcdefghijklmnop1234';

describe('the WhatsApp message', () => {
  it('greets by name and names the payment, in English', () => {
    const t = createI18n('en').getFixedT('en');
    expect(
      receiptMessage(
        order,
        business,
        { timezone: 'Asia/Jakarta', receipt_payment_details: true },
        link,
        t,
        'en',
      ),
    ).toBe(
      [
        'Hi Budi, thank you for ordering at Kopi Senja!',
        '',
        'Order #12 · 4 Jan 2027 12:30',
        '2x Nasi Goreng (Jumbo) — Rp 48.000',
        '1x Es Teh — Rp 5.000',
        'Discount: -Rp 3.000',
        'Total: Rp 50.000',
        'Status: Paid (E-wallet · GoPay)',
        '',
        'Full receipt:',
        link,
      ].join('\n'),
    );
  });

  it.each([
    {
      name: 'without a name or discount, unpaid',
      changes: { customer_name: null, discount_amount: 0, payment_status: 'unpaid', payments: [] },
      details: true,
      expected: ['Halo, terima kasih sudah memesan di Kopi Senja!', 'Status: Belum dibayar'],
      absent: 'Diskon',
    },
    {
      name: 'paid, with payment details off',
      changes: {},
      details: false,
      expected: [
        'Halo Budi, terima kasih sudah memesan di Kopi Senja!',
        'Diskon: -Rp 3.000',
        'Status: Lunas',
        'Struk lengkap:',
      ],
      absent: 'Lunas (',
    },
  ])('in Indonesian, $name', ({ changes, details, expected, absent }) => {
    const t = createI18n('id').getFixedT('id');
    const lines = receiptMessage(
      { ...order, ...changes },
      business,
      { timezone: 'Asia/Jakarta', receipt_payment_details: details },
      link,
      t,
      'id',
    ).split('\n');
    for (const line of expected) expect(lines).toContain(line);
    expect(lines.join('\n')).not.toContain(absent);
    expect(lines[2]).toMatch(/^Pesanan #12 · 4 Jan 2027/);
  });
});

describe('the receipt link', () => {
  it.each([
    {
      hostname: 'localhost',
      origin: 'http://localhost:8787',
      lan: 'http://192.168.1.23:8787',
      link: 'http://192.168.1.23:8787/r/tok',
    },
    {
      hostname: '127.0.0.1',
      origin: 'http://127.0.0.1:8787',
      lan: 'http://192.168.1.23:8787/',
      link: 'http://192.168.1.23:8787/r/tok',
    },
    {
      hostname: 'localhost',
      origin: 'http://localhost:8787',
      lan: null,
      link: 'http://localhost:8787/r/tok',
    },
    {
      hostname: '192.168.1.40',
      origin: 'http://192.168.1.40:8787',
      lan: 'http://192.168.1.23:8787',
      link: 'http://192.168.1.40:8787/r/tok',
    },
  ])('opened at $origin with LAN address $lan', ({ hostname, origin, lan, link: expected }) => {
    expect(receiptLink('tok', { hostname, origin }, lan)).toBe(expected);
  });
});
