export const ROLES = ['owner', 'manager', 'cashier', 'kitchen'] as const;
export type Role = (typeof ROLES)[number];

export type Member = {
  id: number;
  name: string;
  email: string | null;
  role: Role;
  locale: string;
  is_active: boolean;
  outlet_ids: number[];
  has_password: boolean;
  has_pin: boolean;
  /** Too many wrong PINs lately; the lock lifts by itself when the attempt window ends. */
  pin_locked?: boolean;
  invite_pending: boolean;
};

export type StaffForm = {
  name: string;
  role: Role;
  outlet_ids: number[];
  email: string;
  pin: string;
  remove_pin: boolean;
  locale: 'id' | 'en';
};

export function newMemberForm(
  activeOutletId: number | undefined,
  businessLocale: string,
): StaffForm {
  return {
    name: '',
    role: 'cashier',
    outlet_ids: activeOutletId ? [activeOutletId] : [],
    email: '',
    pin: '',
    remove_pin: false,
    locale: businessLocale === 'en' ? 'en' : 'id',
  };
}

export function memberForm(member: Member): StaffForm {
  return {
    name: member.name,
    role: member.role,
    outlet_ids: [...member.outlet_ids],
    email: member.email ?? '',
    pin: '',
    remove_pin: false,
    locale: member.locale === 'en' ? 'en' : 'id',
  };
}

/** What the PIN field keeps of a typed or pasted text: its first six digits. */
export function pinDigits(text: string): string {
  return text.replace(/\D/g, '').slice(0, 6);
}

/** The refusals the server would give, found before anything is sent. */
export function checkStaffForm(form: StaffForm): Record<string, string> {
  const errors: Record<string, string> = {};
  if (form.name.trim() === '') errors.name = 'NAME_REQUIRED';
  if (form.role !== 'owner' && form.outlet_ids.length === 0) errors.outlet_ids = 'OUTLET_REQUIRED';
  if (form.pin !== '' && !/^\d{4,6}$/.test(form.pin)) errors.pin = 'INVALID_PIN_FORMAT';
  return errors;
}

export function staffBody(form: StaffForm) {
  const email = form.email.trim();
  return {
    name: form.name.trim(),
    role: form.role,
    // Owners reach every outlet through their role; ticked chips from before do not count.
    outlet_ids: form.role === 'owner' ? [] : form.outlet_ids,
    email: email === '' ? null : email,
    pin: form.pin === '' ? null : form.pin,
    remove_pin: form.remove_pin,
    locale: form.locale,
  };
}

/** Whether the member could sign in at all after saving this form. */
export function canSignIn(form: StaffForm, member: Member | null): boolean {
  const keepsPin = member?.has_pin === true && !form.remove_pin;
  return form.email.trim() !== '' || form.pin !== '' || keepsPin;
}

export type InviteState = 'pending' | 'noPassword' | 'hasPassword' | 'noEmail';

export function inviteState(member: Member): InviteState {
  if (member.invite_pending) return 'pending';
  if (!member.email) return 'noEmail';
  return member.has_password ? 'hasPassword' : 'noPassword';
}
