// The register's cart, one per browser tab. It lives in session storage so that a reload of the
// tab, or a visit to another screen, never loses an order the cashier is still building.

import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { storageKeys } from '@/lib/storage';

export const MAX_LINE_QUANTITY = 999;

export type OrderType = 'dine_in' | 'takeaway' | 'delivery';

export type CartLine = {
  key: string;
  itemId: number;
  variantId: number | null;
  modifierOptionIds: number[];
  quantity: number;
  note: string | null;
};

export type CartDiscount = { type: 'percent' | 'amount'; value: number };

export type AddTo = { orderId: number; number: number };

export type Cart = {
  outletId: number | null;
  lines: CartLine[];
  addTo: AddTo | null;
  orderType: OrderType;
  tableNumber: string;
  sourceId: number | null;
  customerName: string;
  customerWhatsapp: string;
  deliveryRef: string;
  driverName: string;
  driverPlate: string;
  discount: CartDiscount | null;
};

export type NewLine = Omit<CartLine, 'key'>;

export function emptyCart(outletId: number | null): Cart {
  return {
    outletId,
    lines: [],
    addTo: null,
    orderType: 'takeaway',
    tableNumber: '',
    sourceId: null,
    customerName: '',
    customerWhatsapp: '',
    deliveryRef: '',
    driverName: '',
    driverPlate: '',
    discount: null,
  };
}

let counter = 0;
/** Unique within the tab: the time it was made and a counter that runs for the page's life. */
export function newLineKey(now: number = Date.now()): string {
  counter += 1;
  return `${now}-${counter}`;
}

/** Two lines are one when item, variant, note (none counts as empty) and option set agree. */
export function sameLine(a: NewLine, b: NewLine): boolean {
  if (a.itemId !== b.itemId || a.variantId !== b.variantId) return false;
  if ((a.note ?? '') !== (b.note ?? '')) return false;
  const left = new Set(a.modifierOptionIds);
  const right = new Set(b.modifierOptionIds);
  return left.size === right.size && [...left].every((id) => right.has(id));
}

/** Adds a line, merging it into an equal one (quantities added, capped at 999). */
export function addLine(lines: CartLine[], line: NewLine, key: string = newLineKey()): CartLine[] {
  const index = lines.findIndex((existing) => sameLine(existing, line));
  if (index < 0) return [...lines, { ...line, key }];
  return lines.map((existing, at) =>
    at === index
      ? { ...existing, quantity: Math.min(MAX_LINE_QUANTITY, existing.quantity + line.quantity) }
      : existing,
  );
}

/** A quantity of zero or less removes the line; more than 999 is held at 999. */
export function setLineQuantity(lines: CartLine[], key: string, quantity: number): CartLine[] {
  if (quantity <= 0) return lines.filter((line) => line.key !== key);
  const capped = Math.min(MAX_LINE_QUANTITY, Math.floor(quantity));
  return lines.map((line) => (line.key === key ? { ...line, quantity: capped } : line));
}

export function replaceLine(lines: CartLine[], key: string, fields: NewLine): CartLine[] {
  return lines.map((line) => (line.key === key ? { ...fields, key } : line));
}

type CartActions = {
  /** Starts an empty cart when the stored one belongs to another outlet (or to none). */
  bindOutlet: (outletId: number) => void;
  add: (line: NewLine) => void;
  update: (key: string, fields: NewLine) => void;
  setQuantity: (key: string, quantity: number) => void;
  remove: (key: string) => void;
  patch: (fields: Partial<Omit<Cart, 'lines' | 'outletId' | 'addTo'>>) => void;
  reset: () => void;
  /** Collects a further round for an open bill; every other field starts afresh. */
  switchToBill: (addTo: AddTo, keepLines: boolean) => void;
};

export type CartStore = Cart & CartActions;

const cartFields = (state: CartStore): Cart => ({
  outletId: state.outletId,
  lines: state.lines,
  addTo: state.addTo,
  orderType: state.orderType,
  tableNumber: state.tableNumber,
  sourceId: state.sourceId,
  customerName: state.customerName,
  customerWhatsapp: state.customerWhatsapp,
  deliveryRef: state.deliveryRef,
  driverName: state.driverName,
  driverPlate: state.driverPlate,
  discount: state.discount,
});

const isText = (value: unknown): value is string => typeof value === 'string';
const isId = (value: unknown): value is number =>
  typeof value === 'number' && Number.isSafeInteger(value) && value > 0;
const isIdOrNull = (value: unknown) => value === null || isId(value);

function isLine(value: unknown): value is CartLine {
  if (typeof value !== 'object' || value === null) return false;
  const line = value as Record<string, unknown>;
  return (
    isText(line.key) &&
    isId(line.itemId) &&
    isIdOrNull(line.variantId) &&
    Array.isArray(line.modifierOptionIds) &&
    line.modifierOptionIds.every(isId) &&
    typeof line.quantity === 'number' &&
    Number.isInteger(line.quantity) &&
    line.quantity >= 1 &&
    line.quantity <= MAX_LINE_QUANTITY &&
    (line.note === null || isText(line.note))
  );
}

function isDiscount(value: unknown): value is CartDiscount | null {
  if (value === null) return true;
  if (typeof value !== 'object') return false;
  const discount = value as Record<string, unknown>;
  return (
    (discount.type === 'percent' || discount.type === 'amount') &&
    typeof discount.value === 'number' &&
    Number.isFinite(discount.value)
  );
}

/**
 * The cart read back from session storage, or an empty one when what is stored does not have the
 * cart's shape (written by another version of the screen, or damaged): a cart the screen cannot
 * read must never stop the register from opening.
 */
export function restoredCart(stored: unknown): Cart {
  const empty = emptyCart(null);
  if (typeof stored !== 'object' || stored === null) return empty;
  // A field the stored cart lacks takes its default; one of the wrong kind loses the cart.
  const cart: Record<string, unknown> = { ...empty, ...stored };
  const addTo = cart.addTo as Record<string, unknown> | null | undefined;
  const valid =
    isIdOrNull(cart.outletId) &&
    Array.isArray(cart.lines) &&
    cart.lines.every(isLine) &&
    (addTo === null || (typeof addTo === 'object' && isId(addTo.orderId) && isId(addTo.number))) &&
    (cart.orderType === 'dine_in' ||
      cart.orderType === 'takeaway' ||
      cart.orderType === 'delivery') &&
    isIdOrNull(cart.sourceId) &&
    [
      cart.tableNumber,
      cart.customerName,
      cart.customerWhatsapp,
      cart.deliveryRef,
      cart.driverName,
      cart.driverPlate,
    ].every(isText) &&
    isDiscount(cart.discount);
  return valid ? cartFields(cart as unknown as CartStore) : empty;
}

export const useCart = create<CartStore>()(
  persist(
    (set, get) => ({
      ...emptyCart(null),
      bindOutlet: (outletId) => {
        if (get().outletId !== outletId) set(emptyCart(outletId));
      },
      add: (line) => set({ lines: addLine(get().lines, line) }),
      update: (key, fields) => set({ lines: replaceLine(get().lines, key, fields) }),
      setQuantity: (key, quantity) => set({ lines: setLineQuantity(get().lines, key, quantity) }),
      remove: (key) => set({ lines: get().lines.filter((line) => line.key !== key) }),
      patch: (fields) => set(fields),
      reset: () => set(emptyCart(get().outletId)),
      switchToBill: (addTo, keepLines) =>
        set({ ...emptyCart(get().outletId), addTo, lines: keepLines ? get().lines : [] }),
    }),
    {
      name: storageKeys.cart,
      version: 0,
      storage: createJSONStorage(() => sessionStorage),
      partialize: cartFields,
      merge: (stored, current) =>
        stored === undefined ? current : { ...current, ...restoredCart(stored) },
    },
  ),
);
