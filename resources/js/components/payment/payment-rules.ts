// What the payment dialog offers and sends, kept apart from its markup so the rules can be tested.

import { MONEY_INPUT_MAX } from '@/lib/format';

export const PAYMENT_METHODS = [
  'cash',
  'qris',
  'bank_transfer',
  'ewallet',
  'card',
  'marketplace',
] as const;
export type PaymentMethod = (typeof PAYMENT_METHODS)[number];

export const EWALLET_PROVIDERS = ['gopay', 'ovo', 'dana', 'shopeepay'] as const;
export const CARD_TYPES = ['debit', 'credit'] as const;
export const REFERENCE_MAX = 60;

export type PaymentSource = { code?: string | null; name: string; is_marketplace?: boolean };

export type PaymentBody = {
  method: PaymentMethod;
  method_detail: string | null;
  amount: number;
  amount_received: number | null;
  reference: string | null;
};

export type PaymentRecordLike = { amount: number; status: string };

/** What is still owed on an order: its total less its succeeded payments, never below zero. */
export function amountDue(order: { total: number; payments?: PaymentRecordLike[] | null }): number {
  const paid = (order.payments ?? [])
    .filter((payment) => payment.status === 'succeeded')
    .reduce((sum, payment) => sum + payment.amount, 0);
  return Math.max(0, order.total - paid);
}

/** The methods on offer, in order; a marketplace order can also be marked as paid in the app. */
export function offeredMethods(marketplace: boolean): PaymentMethod[] {
  return PAYMENT_METHODS.filter((method) => method !== 'marketplace' || marketplace);
}

export function defaultMethod(marketplace: boolean): PaymentMethod {
  return marketplace ? 'marketplace' : 'cash';
}

const QUICK_STEPS = [5_000, 10_000, 20_000, 50_000, 100_000];

/** "Exact" first, then the amount rounded up to each common note where that is larger. */
export function quickCashAmounts(due: number): number[] {
  const candidates = new Set<number>([due]);
  for (const step of QUICK_STEPS) {
    const rounded = Math.ceil(due / step) * step;
    if (rounded > due) candidates.add(rounded);
  }
  return [...candidates].sort((a, b) => a - b).slice(0, 4);
}

/** The cash received after a keypad press, capped like the money input at 9,999,999,999. */
export function pressKeypad(current: number | null, key: string): number | null {
  const digits = current === null ? '' : String(current);
  let next: string;
  if (key === 'back') next = digits.slice(0, -1);
  else if (key === '000' || /^\d$/.test(key)) next = digits + key;
  else return current;
  if (next === '') return null;
  return Math.min(Number(next), MONEY_INPUT_MAX);
}

export type PaymentChoice = {
  method: PaymentMethod;
  received: number | null;
  provider: string | null;
  cardType: string;
  reference: string;
};

export function buildPaymentBody(
  choice: PaymentChoice,
  due: number,
  source: PaymentSource | null,
): PaymentBody {
  const reference = choice.reference.trim();
  const keepsReference = choice.method !== 'cash' && choice.method !== 'marketplace';
  let detail: string | null = null;
  if (choice.method === 'ewallet') detail = choice.provider;
  else if (choice.method === 'card') detail = choice.cardType;
  else if (choice.method === 'marketplace') detail = source?.code ?? null;
  return {
    method: choice.method,
    method_detail: detail,
    amount: due,
    amount_received: choice.method === 'cash' ? choice.received : null,
    reference: keepsReference && reference !== '' ? reference.slice(0, REFERENCE_MAX) : null,
  };
}

/** Whether "Confirm" may send this body for the amount due. */
export function canConfirm(body: PaymentBody, due: number, source: PaymentSource | null): boolean {
  if (!(PAYMENT_METHODS as readonly string[]).includes(body.method)) return false;
  if (!Number.isSafeInteger(body.amount) || body.amount < 0 || body.amount !== due) return false;
  switch (body.method) {
    case 'cash':
      return body.amount_received !== null && body.amount_received >= due;
    case 'ewallet':
      return (EWALLET_PROVIDERS as readonly (string | null)[]).includes(body.method_detail);
    case 'card':
      return (CARD_TYPES as readonly (string | null)[]).includes(body.method_detail);
    case 'marketplace':
      return Boolean(source?.is_marketplace);
    default:
      return true;
  }
}
