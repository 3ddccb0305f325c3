// Indonesian mobile numbers, as the server normalises them for customers and the business.

const valid = /^62[1-9]\d{7,12}$/;

/** "62…" digits, or null when the text is not an Indonesian number. */
export function normalizePhone(text: string | null | undefined): string | null {
  let digits = (text ?? '').replace(/\D/g, '');
  if (digits.startsWith('0062')) digits = digits.slice(2);
  if (!digits.startsWith('62')) {
    if (digits.startsWith('0')) digits = `62${digits.slice(1)}`;
    else if (digits.startsWith('8')) digits = `62${digits}`;
    else return null;
  }
  return valid.test(digits) ? digits : null;
}

/** "+62 812-3456-7890"; a text that is not a valid number is shown as typed. */
export function formatPhone(text: string | null | undefined): string {
  const number = normalizePhone(text);
  if (!number) return (text ?? '').trim();
  const national = number.slice(2);
  const groups = [national.slice(0, 3), national.slice(3, 7), national.slice(7)].filter(Boolean);
  return `+62 ${groups.join('-')}`;
}

/** A click-to-chat link; without a valid number the user picks the contact in WhatsApp. */
export function whatsappLink(phone: string | null | undefined, message: string): string {
  const number = normalizePhone(phone);
  return `https://wa.me/${number ?? ''}?text=${encodeURIComponent(message)}`;
}
