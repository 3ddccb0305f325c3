// Rules for what the cashier types into the order panel's dialogs.

export const TABLE_MAX = 10;
export const CUSTOMER_NAME_MAX = 60;
export const CUSTOMER_WHATSAPP_MAX = 30;
export const DELIVERY_REF_MAX = 40;
export const DRIVER_NAME_MAX = 60;
export const DRIVER_PLATE_MAX = 16;
export const NOTE_MAX = 140;

const platePattern = /^([A-Z]{1,2}) ?(\d{1,4}) ?([A-Z]{0,3})$/;

/**
 * A plate as the couriers' apps print it: upper case, anything but letters, digits and spaces
 * dropped to a space, and the regional form "B 1234 XYZ" spaced out when the text has it.
 */
export function normalizePlate(text: string): string {
  const cleaned = text
    .toUpperCase()
    .replace(/[^A-Z0-9 ]/g, ' ')
    .replace(/ +/g, ' ')
    .trim();
  const match = platePattern.exec(cleaned);
  if (!match) return cleaned;
  return [match[1], match[2], match[3]].filter(Boolean).join(' ');
}

/**
 * A typed percent: one to three digits with up to two decimals after "," or ".", at most 100.
 * Null for anything else.
 */
export function parsePercent(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d{1,3}([.,]\d{1,2})?$/.test(trimmed)) return null;
  const value = Number(trimmed.replace(',', '.'));
  return value <= 100 ? value : null;
}

/** A stored percent as the cashier types it: Indonesian writes a decimal comma. */
export function percentText(value: number, language: string): string {
  const text = String(value);
  return language === 'en' ? text : text.replace('.', ',');
}
