import { describe, expect, it } from 'vitest';
import { invitationMessage } from './invitation-panel';
import {
  canSignIn,
  checkStaffForm,
  type Member,
  memberForm,
  newMemberForm,
  pinDigits,
  staffBody,
} from './member';

const cashier: Member = {
  id: 7,
  name: 'Budi',
  email: null,
  role: 'cashier',
  locale: 'en',
  is_active: true,
  outlet_ids: [1, 3],
  has_password: false,
  has_pin: true,
  invite_pending: false,
};

describe('staff form', () => {
  it.each([
    ['12a4', '124'],
    ['1234567', '123456'],
    [' 98 76 ', '9876'],
    ['abc', ''],
  ])('the PIN field keeps "%s" as "%s"', (typed, kept) => {
    expect(pinDigits(typed)).toBe(kept);
  });

  it.each([
    [{ name: '  ' }, { name: 'NAME_REQUIRED' }],
    [{ outlet_ids: [] }, { outlet_ids: 'OUTLET_REQUIRED' }],
    [{ outlet_ids: [], role: 'owner' as const }, {}],
    [{ pin: '123' }, { pin: 'INVALID_PIN_FORMAT' }],
    [{ pin: '1234' }, {}],
    [{ pin: '123456' }, {}],
  ])('checks %o locally as %o', (change, errors) => {
    const form = { ...newMemberForm(1, 'id'), name: 'Rina', ...change };
    expect(checkStaffForm(form)).toEqual(errors);
  });

  it('starts a new member as a cashier of the active outlet in the business language', () => {
    expect(newMemberForm(4, 'en')).toMatchObject({
      role: 'cashier',
      outlet_ids: [4],
      locale: 'en',
    });
  });

  it('sends an owner without outlets even when chips were ticked before the role changed', () => {
    const form = { ...memberForm(cashier), role: 'owner' as const };
    expect(form.outlet_ids).toEqual([1, 3]);
    expect(staffBody(form)).toMatchObject({ role: 'owner', outlet_ids: [] });
  });

  it('trims the name and e-mail and sends empty fields as null', () => {
    const form = { ...memberForm(cashier), name: '  Budi S ', email: '   ' };
    expect(staffBody(form)).toEqual({
      name: 'Budi S',
      role: 'cashier',
      outlet_ids: [1, 3],
      email: null,
      pin: null,
      remove_pin: false,
      locale: 'en',
    });
  });

  it('warns when nobody could sign in: no e-mail, no new PIN and no kept PIN', () => {
    const form = memberForm(cashier);
    expect(canSignIn(form, cashier)).toBe(true);
    expect(canSignIn({ ...form, remove_pin: true }, cashier)).toBe(false);
    expect(canSignIn({ ...form, remove_pin: true, pin: '4321' }, cashier)).toBe(true);
    expect(canSignIn({ ...form, remove_pin: true, email: 'b@x.id' }, cashier)).toBe(true);
    expect(canSignIn(newMemberForm(1, 'id'), null)).toBe(false);
  });
});

describe('invitation message', () => {
  const invitation = {
    url: 'http://192.168.1.5:8787/invite/7?sig=abc',
    expires_at: '2027-01-11T20:30:00Z',
  };

  it('is written in the member language with the expiry in the outlet time zone', () => {
    // 20:30 UTC is 03:30 the next morning in Jakarta.
    expect(invitationMessage(cashier, 'Kopi Senja', invitation, 'Asia/Jakarta')).toBe(
      [
        "Hi Budi, you've been invited to join Kopi Senja on Bilumo.",
        '',
        'Open this link to set your password:',
        invitation.url,
        '',
        'The link is valid until 12 Jan 2027 03:30.',
      ].join('\n'),
    );
    const indonesian = invitationMessage(
      { ...cashier, locale: 'id' },
      'Kopi Senja',
      invitation,
      'Asia/Makassar',
    );
    expect(indonesian.split('\n')[0]).toBe(
      'Halo Budi, Anda diundang bergabung dengan Kopi Senja di Bilumo.',
    );
    expect(indonesian.split('\n')[5]).toBe('Tautan berlaku sampai 12 Jan 2027 04.30.');
  });
});
