// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, render, type Rendered } from '@/test/render';
import { i18n } from '@/lib/i18n';
import { firstErrorText, PaymentForm } from './payment-dialog';

let view: Rendered | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
});

const key = (name: string) => document.querySelector(`button[aria-label="${name}"]`);
const confirm = () => document.querySelector<HTMLButtonElement>('[data-testid="payment-confirm"]')!;

describe('payment dialog', () => {
  it('takes cash from the keypad and sends the change-giving body', () => {
    const onSubmit = vi.fn();
    view = render(
      <PaymentForm
        open
        due={37_500}
        source={{ code: 'walk_in', name: 'Walk-in' }}
        sending={false}
        onSubmit={onSubmit}
        onClose={() => {}}
      />,
    );
    expect(confirm().textContent).toBe('Confirm Rp 37.500');
    expect(confirm().disabled).toBe(true);
    click(key('4'));
    click(key('000'));
    // 4,000 is short of the amount due: still disabled, the missing amount shown.
    expect(document.querySelector('[data-testid="cash-difference"]')?.textContent).toBe(
      'ShortRp 33.500',
    );
    expect(confirm().disabled).toBe(true);
    click(key('0'));
    expect(document.querySelector('[data-testid="cash-difference"]')?.textContent).toBe(
      'ChangeRp 2.500',
    );
    click(confirm());
    expect(onSubmit).toHaveBeenCalledWith({
      method: 'cash',
      method_detail: null,
      amount: 37_500,
      amount_received: 40_000,
      reference: null,
    });
  });

  it('confirms with Enter only once the amount covers what is due', () => {
    const onSubmit = vi.fn();
    view = render(
      <PaymentForm
        open
        due={12_000}
        source={null}
        sending={false}
        onSubmit={onSubmit}
        onClose={() => {}}
      />,
    );
    const form = document.querySelector<HTMLFormElement>('[data-testid="payment-dialog"]')!;
    act(() => form.requestSubmit());
    expect(onSubmit).not.toHaveBeenCalled();
    click(key('2'));
    click(key('0'));
    click(key('000'));
    act(() => form.requestSubmit());
    expect(onSubmit).toHaveBeenCalledWith(expect.objectContaining({ amount_received: 20_000 }));
  });

  it('cannot be dismissed while its request runs', () => {
    view = render(
      <PaymentForm open due={1000} source={null} sending onSubmit={() => {}} onClose={() => {}} />,
    );
    expect(document.querySelector('button[aria-label="Close"]')).toBeNull();
    expect(confirm().disabled).toBe(true);
  });

  it('defaults to the marketplace for a marketplace order', () => {
    const onSubmit = vi.fn();
    view = render(
      <PaymentForm
        open
        due={52_000}
        source={{ code: 'gofood', name: 'GoFood', is_marketplace: true }}
        sending={false}
        onSubmit={onSubmit}
        onClose={() => {}}
      />,
    );
    expect(document.body.textContent).toContain(
      'The customer already paid via GoFood. The order is recorded as paid.',
    );
    click(confirm());
    expect(onSubmit.mock.calls[0]?.[0]).toMatchObject({
      method: 'marketplace',
      method_detail: 'gofood',
    });
  });
});

describe('refusal text', () => {
  it('names the first error, or falls back to the general text instead of a bare key', () => {
    expect(firstErrorText({ amount: 'AMOUNT_MISMATCH' })).not.toBe('AMOUNT_MISMATCH');
    expect(firstErrorText({})).toBe(i18n.t('common:errors.generic'));
    expect(firstErrorText({})).not.toBe('generic');
  });
});
