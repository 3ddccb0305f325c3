// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { click, render, type Rendered } from '@/test/render';
import type { ReceiptOrder } from '@/lib/printing/receipt';
import { useToasts } from '@/stores/toasts';

const pageProps: Record<string, unknown> = {};
vi.mock('@inertiajs/react', () => ({
  usePage: () => ({ props: pageProps }),
  router: { on: () => () => {} },
}));

const { ReceiptActions } = await import('@/components/receipt/receipt-actions');
const { useChecker } = await import('@/components/receipt/checker');

const order: ReceiptOrder & { receipt_token: string } = {
  number: 12,
  created_at: '2027-01-04T05:30:00Z',
  type: 'takeaway',
  table_number: null,
  customer_name: null,
  customer_whatsapp: null,
  status: 'new',
  payment_status: 'unpaid',
  subtotal: 5_000,
  discount_amount: 0,
  service_charge_rate_bps: 0,
  service_charge_amount: 0,
  tax_name: null,
  tax_rate_bps: 0,
  tax_amount: 0,
  total: 5_000,
  receipt_token: 'abcdefghijklmnop1234',
  items: [{ item_name: 'Es Teh', quantity: 1, unit_price: 5_000, line_total: 5_000 }],
};

let view: Rendered | null = null;
let opened: string[] = [];

beforeEach(() => {
  Object.assign(pageProps, {
    business: { name: 'Kopi Senja', locale: 'id' },
    outlet: { name: 'Kopi Senja', timezone: 'Asia/Jakarta', checker_enabled: true },
    lan_url: null,
  });
  opened = [];
  vi.spyOn(window, 'open').mockImplementation((url) => {
    opened.push(String(url));
    return null;
  });
});

afterEach(() => {
  view?.unmount();
  view = null;
  useToasts.getState().clear();
  vi.restoreAllMocks();
  delete (navigator as { bluetooth?: unknown }).bluetooth;
});

const button = (name: string) =>
  [...document.querySelectorAll('button')].find((node) => node.textContent?.trim() === name) as
    HTMLButtonElement | undefined;

function type(input: HTMLInputElement, value: string) {
  act(() => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('receipt actions', () => {
  it('sends to a typed number only once it is a valid number, in the business language', () => {
    view = render(<ReceiptActions order={order} />);
    const input = document.querySelector<HTMLInputElement>('input[aria-label="WhatsApp no."]')!;
    const send = button('Send receipt')!;
    type(input, '12345');
    expect(send.disabled).toBe(true);
    type(input, '0812-3456-7890');
    expect(send.disabled).toBe(false);
    act(() => {
      input.form!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
    });
    expect(opened).toHaveLength(1);
    const url = new URL(opened[0]!);
    expect(url.pathname).toBe('/6281234567890');
    const text = url.searchParams.get('text')!;
    expect(text).toContain('Halo, terima kasih sudah memesan di Kopi Senja!');
    expect(text).toContain(`${window.location.origin}/r/abcdefghijklmnop1234`);
  });

  it('offers the customer number of the order directly', () => {
    view = render(<ReceiptActions order={{ ...order, customer_whatsapp: '6281299998888' }} />);
    expect(document.querySelector('input')).toBeNull();
    click(button('Send receipt via WhatsApp')!);
    expect(new URL(opened[0]!).pathname).toBe('/6281299998888');
  });
});

describe('checker tickets', () => {
  function Probe({ onReady }: { onReady: (checker: ReturnType<typeof useChecker>) => void }) {
    onReady(useChecker());
    return null;
  }
  const checker = () => {
    let found: ReturnType<typeof useChecker> | null = null;
    view = render(<Probe onReady={(value) => (found = value)} />);
    return found!;
  };
  const toasts = () => useToasts.getState().toasts.map((toast) => toast.text);

  it('tells a device without Web Bluetooth that it cannot print', async () => {
    const printing = checker();
    await act(() => printing.printRound({ ...order, rounds: [], items: [] }, 1));
    expect(toasts()).toEqual([
      "Checker #12 didn't print: this device can't print to Bluetooth printers.",
    ]);
  });

  it('asks for a kitchen printer when none is chosen, with a way to choose one', async () => {
    (navigator as { bluetooth?: unknown }).bluetooth = {
      requestDevice: () => Promise.reject(new DOMException('cancelled', 'NotFoundError')),
      getDevices: async () => [],
    };
    const printing = checker();
    await act(() => printing.printRound({ ...order, rounds: [], items: [] }, 1));
    const [toast] = useToasts.getState().toasts;
    expect(toast?.text).toBe("Checker #12 isn't printed yet: choose a kitchen checker first.");
    expect(toast?.action?.label).toBe('Choose printer');
  });

  it('prints nothing where the outlet has no checker', async () => {
    pageProps.outlet = { name: 'Kopi Senja', checker_enabled: false };
    const printing = checker();
    await act(() => printing.printRound({ ...order, rounds: [], items: [] }, 1));
    expect(toasts()).toEqual([]);
  });
});
