// The shell around the screens in a real browser against the real server: PIN sign-in on a shared
// terminal, invitations, Back after signing out, a lost connection and an expired session.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  addStaff,
  hasTitle,
  launchBrowser,
  newPage,
  owner,
  quote,
  registerOwner,
  send,
  signIn,
  sql,
} from './support.mjs';

let browser;
let ownerPage;
let restartedServer = null;

before(async () => {
  browser = await launchBrowser();
  ownerPage = await newPage(browser);
  await registerOwner(ownerPage.page);
  // Answers that go "back" go here, so they keep their flash values.
  await ownerPage.page.goto('/staff');
});

after(async () => {
  await browser?.close();
  await restartedServer?.stop();
});

const outletId = () => Number(sql(`SELECT min(id) FROM outlets;`));
const userId = (name) => Number(sql(`SELECT id FROM users WHERE name = ${quote(name)};`));

/** A member added through the staff form, as the owner would. */
async function addMember(fields) {
  const answer = await send(ownerPage.page, 'POST', '/staff', {
    email: null,
    pin: null,
    locale: 'id',
    outlet_ids: [outletId()],
    ...fields,
  });
  assert.deepEqual(answer.json?.props?.errors, {}, `staff refused: ${answer.text}`);
}

/** Waits until the browser shows a signed-in screen of this person (whichever screen it is). */
async function signedInAs(page, name) {
  await page.getByTestId('user-menu').first().waitFor();
  const shown = await page.evaluate(() => window.history.state?.page?.props?.auth?.user?.name);
  assert.equal(shown, name);
}

/** Nothing of a signed-in screen, in the page or in the document behind it. */
async function showsNoSignedInScreen(page, texts) {
  assert.equal(await page.getByTestId('sidebar').count(), 0);
  assert.equal(await page.getByTestId('bottombar').count(), 0);
  assert.equal(await page.getByTestId('user-menu').count(), 0);
  const html = await page.content();
  for (const text of texts) assert.equal(html.includes(text), false, `"${text}" is in the DOM`);
}

/** Back, then wait until the server's answer replaced the entry (the address is the sign-in page). */
async function backToSignIn(page) {
  await page.goBack();
  await page.waitForFunction(() => window.location.pathname === '/login', null, {
    timeout: 20_000,
  });
}

describe('PIN sign-in on a shared terminal', { concurrency: false }, () => {
  before(async () => {
    await addMember({ name: 'Budi Kasir', role: 'cashier', pin: '1234' });
    await addMember({ name: 'Rina Manajer', role: 'manager', pin: '246810' });
  });

  it('signs a cashier in by PIN alone, locks, and Back shows nobody’s screen', async () => {
    const { context, page } = await newPage(browser);
    await signIn(page, owner.email);
    await signedInAs(page, owner.name);
    // This browser becomes the outlet's terminal, as the device settings would pair it.
    const paired = await send(page, 'POST', '/settings/device', {
      name: 'Kasir depan',
      outlet_id: outletId(),
    });
    assert.equal(paired.status, 200, paired.text);
    await page.getByTestId('user-menu').click();
    await page.getByRole('menuitem', { name: 'Keluar' }).click();
    await page.waitForURL('**/login');

    await page.getByText(`Terminal bersama · ${owner.business}`).waitFor();
    await page.getByRole('heading', { name: 'Siapa yang bertugas?' }).waitFor();
    assert.deepEqual(
      await page.getByTestId('pin-person-name').allTextContents(),
      ['Rina Manajer', 'Budi Kasir'],
      'the staff with a PIN, managers first; the owner has no PIN',
    );

    // A wrong PIN on the keypad is refused, cleared, and the next digit clears the message.
    await page.getByTestId('pin-person').filter({ hasText: 'Budi Kasir' }).click();
    await page.getByRole('heading', { name: 'Halo, Budi Kasir' }).waitFor();
    for (const digit of ['9', '9', '9', '9'])
      await page.getByRole('button', { name: digit, exact: true }).click();
    await page.getByTestId('pin-error').getByText('PIN salah.').waitFor();
    assert.equal(
      await page.getByTestId('pin-dots').getByRole('status').textContent(),
      '0 dari 4 angka PIN',
    );

    // Escape goes back to the list; the right PIN from the keyboard signs in by itself.
    await page.keyboard.press('Escape');
    await page.getByRole('heading', { name: 'Siapa yang bertugas?' }).waitFor();
    await page.getByTestId('pin-person').filter({ hasText: 'Budi Kasir' }).click();
    await page.keyboard.type('1234');
    await page.waitForURL('**/pos');
    await signedInAs(page, 'Budi Kasir');

    // Two screens, then "Lock & switch user".
    await page.locator('[data-testid="sidebar"] [data-nav="orders"]').click();
    await page.waitForURL('**/orders');
    await page.getByTestId('user-menu').click();
    await page.getByRole('menuitem', { name: 'Kunci & ganti pengguna' }).click();
    await page.getByRole('heading', { name: 'Siapa yang bertugas?' }).waitFor();
    for (let step = 0; step < 2; step += 1) {
      await backToSignIn(page);
      await page.getByRole('heading', { name: 'Siapa yang bertugas?' }).waitFor();
      await showsNoSignedInScreen(page, ['Kunci &amp; ganti pengguna', 'Selamat datang']);
    }

    // The next person: six digits, and the terminal shows who is working now.
    await page.getByTestId('pin-person').filter({ hasText: 'Rina Manajer' }).click();
    await page.keyboard.type('24681');
    assert.equal(page.url().endsWith('/login'), true, 'not sent before the sixth digit');
    await page.keyboard.type('0');
    await page.waitForURL('**/pos');
    await signedInAs(page, 'Rina Manajer');
    await page.getByTestId('user-menu').click();
    await page.getByRole('menuitem', { name: 'Kunci & ganti pengguna' }).waitFor();

    // "Sign in with email" and back.
    await page.getByRole('menuitem', { name: 'Kunci & ganti pengguna' }).click();
    await page.getByRole('button', { name: 'Masuk dengan email' }).click();
    await page.getByRole('heading', { name: 'Masuk ke Bilumo' }).waitFor();
    await page.getByRole('button', { name: 'Masuk dengan PIN' }).click();
    await page.getByRole('heading', { name: 'Siapa yang bertugas?' }).waitFor();
    await context.close();
  });
});

describe('invitations', { concurrency: false }, () => {
  async function invitationLink(name) {
    const answer = await send(ownerPage.page, 'POST', `/staff/${userId(name)}/invitation`);
    const url = answer.json?.flash?.invitation?.url;
    assert.ok(url, `no invitation link: ${answer.text}`);
    return url;
  }

  it('sets a password through the link and lands signed in; the used link no longer works', async () => {
    await addMember({ name: 'Wati Baru', role: 'cashier', email: 'wati@example.com' });
    const link = await invitationLink('Wati Baru');

    const { context, page } = await newPage(browser);
    await page.goto(link);
    await page
      .getByRole('heading', { name: `Halo Wati Baru, bergabunglah dengan ${owner.business}` })
      .waitFor();
    await hasTitle(page, 'Terima undangan · Bilumo');
    const email = page.getByLabel('Email', { exact: true });
    const password = page.getByLabel('Kata sandi', { exact: true });
    const submit = page.getByRole('button', { name: 'Simpan & masuk' });
    assert.equal(await email.inputValue(), 'wati@example.com');
    assert.equal(await submit.isDisabled(), true, 'disabled until both are filled');

    await password.fill('pendek');
    await submit.click();
    await page.getByText('Kata sandi minimal 8 karakter.').waitFor();
    assert.equal(await password.inputValue(), '', 'password emptied after an attempt');
    await password.fill('x');
    assert.equal(
      await page.getByText('Kata sandi minimal 8 karakter.').count(),
      0,
      'editing clears the error',
    );

    await password.fill('rahasia-wati');
    await submit.click();
    await page.waitForURL('**/pos');
    await signedInAs(page, 'Wati Baru');
    await context.close();

    const again = await newPage(browser);
    await again.page.goto(link);
    await again.page
      .getByRole('heading', { name: 'Link undangan ini sudah tidak berlaku' })
      .waitFor();
    // The same page in English, through the frame's language menu.
    await again.page.getByTestId('language-menu').click();
    await again.page.getByRole('menuitemradio', { name: 'English' }).click();
    await again.page.getByRole('heading', { name: 'This invite link no longer works' }).waitFor();
    await again.page
      .getByText('It may have expired, already been used, or been replaced by a newer link.')
      .waitFor();
    await again.page.getByRole('link', { name: 'Go to sign in' }).click();
    await again.page.getByRole('heading', { name: 'Sign in to Bilumo' }).waitFor();
    await again.context.close();
  });

  it('starts with an empty e-mail for a member who has none', async () => {
    await addMember({ name: 'Tanpa Surel', role: 'kitchen' });
    const link = await invitationLink('Tanpa Surel');
    const { context, page } = await newPage(browser, { width: 390, height: 844 });
    await page.goto(link);
    await page.getByRole('heading', { name: /^Halo Tanpa Surel/ }).waitFor();
    assert.equal(await page.getByLabel('Email', { exact: true }).inputValue(), '');
    await page.getByLabel('Email', { exact: true }).fill('surel@example.com');
    assert.equal(await page.getByRole('button', { name: 'Simpan & masuk' }).isDisabled(), true);
    await context.close();
  });
});

describe('home without navigation', () => {
  it('lets a kitchen user whose outlet has no kitchen screen sign out', async () => {
    addStaff('Dewi Dapur', 'dewi@example.com', 'kitchen');
    const { context, page } = await newPage(browser, { width: 390, height: 844 });
    await signIn(page, 'dewi@example.com');
    await page.getByTestId('home-title').getByText('Selamat datang, Dewi Dapur').waitFor();
    assert.equal(await page.getByTestId('bottombar').count(), 0);
    await page.getByRole('button', { name: 'Keluar' }).click();
    await page.getByRole('heading', { name: 'Masuk ke Bilumo' }).waitFor();
    await context.close();
  });
});
