// The shell around the screens in a real browser against the real server: PIN sign-in on a shared
// terminal, invitations, Back after signing out, a lost connection and an expired session.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { after, before, describe, it } from 'node:test';
import {
  addStaff,
  base,
  dataDir,
  hasTitle,
  launchBrowser,
  newPage,
  owner,
  quote,
  registerOwner,
  screenshot,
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

const serverAnswers = () =>
  fetch(`${base}/up`).then(
    (response) => response.ok,
    () => false,
  );

async function until(condition, what, timeout = 30_000) {
  const end = Date.now() + timeout;
  while (!(await condition())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** Stops the server the test script started, by its process id. */
async function stopServer() {
  process.kill(Number(process.env.BILUMO_E2E_SERVER_PID), 'SIGTERM');
  await until(async () => !(await serverAnswers()), 'the server to stop');
}

/** The same binary on the same data folder again; stopped when this file ends. */
async function startServer() {
  const child = spawn(process.env.BILUMO_E2E_BIN, [], {
    env: { ...process.env, BILUMO_HEADLESS: '1', BILUMO_DATA_DIR: dataDir },
    stdio: 'ignore',
  });
  const exited = once(child, 'exit');
  await until(serverAnswers, 'the server to start again');
  return {
    stop: async () => {
      if (child.exitCode === null) child.kill('SIGTERM');
      await exited;
    },
  };
}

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
  await page.waitForFunction(
    (expected) => window.history.state?.page?.props?.auth?.user?.name === expected,
    name,
    { timeout: 20_000 },
  );
  await page
    .locator('[data-testid="sidebar"]:visible, [data-testid="bottombar"]:visible')
    .first()
    .waitFor();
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
    // On a 1280x800 terminal the way out to e-mail stands under the keypad without scrolling.
    const withEmail = await page.getByRole('button', { name: 'Masuk dengan email' }).boundingBox();
    assert.ok(
      withEmail.y + withEmail.height <= 800,
      `e-mail button ends at ${withEmail.y + withEmail.height}`,
    );
    assert.equal(await page.evaluate(() => window.scrollY), 0);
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
    // Back from the next person's screen reaches nothing of the one before.
    for (let step = 0; step < 2; step += 1) {
      await page.goBack();
      await page.waitForFunction(
        () => {
          const current = JSON.parse(sessionStorage.getItem('bilumo.signIn') ?? 'null');
          return current && window.history.state?.page?.signIn === current.stamp;
        },
        null,
        { timeout: 20_000 },
      );
      await signedInAs(page, 'Rina Manajer');
      assert.equal((await page.content()).includes('Budi Kasir'), false, 'Budi is in the DOM');
    }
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

describe('signing out and expired sessions', { concurrency: false }, () => {
  it('never shows the previous screens on Back after signing out', async () => {
    const { context, page } = await newPage(browser);
    await signIn(page, owner.email);
    await signedInAs(page, owner.name);
    await page.locator('[data-testid="sidebar"] [data-nav="orders"]').click();
    await page.waitForURL('**/orders');
    await page.locator('[data-testid="sidebar"] [data-nav="menu"]').click();
    await page.waitForURL('**/menu**');
    await page.getByTestId('user-menu').click();
    await page.getByRole('menuitem', { name: 'Keluar' }).click();
    await page.getByRole('heading', { name: 'Masuk ke Bilumo' }).waitFor();
    for (let step = 0; step < 2; step += 1) {
      await backToSignIn(page);
      await page.getByRole('heading', { name: 'Masuk ke Bilumo' }).waitFor();
      await showsNoSignedInScreen(page, [owner.name, owner.business, owner.email]);
    }
    await context.close();
  });

  it('signs in although the cookies were cleared meanwhile, without an error page', async () => {
    const { context, page } = await newPage(browser);
    await page.goto('/login');
    await page.getByLabel('Email', { exact: true }).fill(owner.email);
    await page.locator('input[name="password"]').fill(owner.password);
    // What a night on a tablet does: the session and its token are gone.
    await context.clearCookies();
    const refused = page.waitForResponse((response) => response.status() === 419);
    await page.getByRole('button', { name: 'Masuk', exact: true }).click();
    await refused;
    await page.waitForURL('**/pos');
    await signedInAs(page, owner.name);
    await context.close();
  });

  it('repeats a language choice by itself, and asks before repeating anything else', async () => {
    sql(`CREATE TEMP TABLE copy AS SELECT * FROM outlets WHERE id = ${outletId()};
         UPDATE copy SET id = (SELECT max(id) + 1 FROM outlets), name = 'Cabang Dua';
         INSERT INTO outlets SELECT * FROM copy;`);
    const { context, page } = await newPage(browser);
    await signIn(page, owner.email);
    await signedInAs(page, owner.name);
    // The session's token changed behind this page's back (another tab signed in, say).
    const staleToken = () =>
      context.addCookies([{ name: 'XSRF-TOKEN', value: 'stale', url: base }]);

    await staleToken();
    await page.getByTestId('user-menu').click();
    await page.getByRole('menuitemradio', { name: 'English' }).click();
    await page.waitForFunction(() => document.documentElement.lang === 'en');

    await staleToken();
    if ((await page.getByTestId('sidebar').getAttribute('data-expanded')) !== 'true')
      await page.getByTestId('sidebar-toggle').click();
    const outletName = page.getByTestId('sidebar').getByTestId('outlet-name');
    const before = await outletName.textContent();
    const other = before === 'Cabang Dua' ? owner.business : 'Cabang Dua';
    const pick = async () => {
      await page.getByTestId('sidebar').getByRole('button', { name: owner.business }).click();
      await page.getByRole('menuitemradio', { name: other }).click();
    };
    await pick();
    await page
      .getByRole('alert')
      .getByText('Your session had expired and has been renewed. Please try again.')
      .waitFor();
    assert.equal(await page.getByRole('heading', { name: 'Something went wrong' }).count(), 0);
    assert.equal(await outletName.textContent(), before, 'nothing was switched meanwhile');
    // The refusal brought the fresh token: trying again works.
    await pick();
    await outletName.getByText(other, { exact: true }).waitFor();
    // The owner's language is theirs, kept with the account: back to Indonesian for the others.
    await send(page, 'PUT', '/locale', { locale: 'id' });
    await context.close();
  });
});

describe('frame accessibility', { concurrency: false }, () => {
  it('shows collapsed labels unclipped, closes the innermost layer first and returns focus', async () => {
    const { context, page } = await newPage(browser, { width: 1024, height: 700 });
    await signIn(page, owner.email);
    await signedInAs(page, owner.name);
    const entry = page.locator('[data-testid="sidebar"] [data-nav="reports"]');
    await entry.hover();
    const tooltip = page.getByTestId('nav-tooltip');
    await tooltip.getByText('Laporan').waitFor();
    const box = await tooltip.boundingBox();
    const sidebar = await page.getByTestId('sidebar').boundingBox();
    assert.ok(
      box && sidebar && box.x >= sidebar.x + sidebar.width - 1,
      `beside the bar, not in it: ${JSON.stringify({ box, sidebar })}`,
    );
    // The label lets clicks through, so it is asked for as if it took them.
    assert.equal(
      await tooltip.evaluate((label) => {
        const { left, top, width, height } = label.getBoundingClientRect();
        label.style.pointerEvents = 'auto';
        const found = document.elementFromPoint(left + width - 2, top + height / 2);
        label.style.pointerEvents = '';
        return found === label;
      }),
      true,
      'nothing covers or cuts it',
    );

    // Below 1280 px the bar opens over the screen; Escape in its menu closes the menu only.
    await page.getByTestId('sidebar-toggle').click();
    assert.equal(await page.getByTestId('sidebar').getAttribute('data-expanded'), 'true');
    await page.getByTestId('user-menu').click();
    await page.getByRole('menu').waitFor();
    await page.keyboard.press('Escape');
    assert.equal(await page.getByRole('menu').count(), 0);
    assert.equal(await page.getByTestId('sidebar').getAttribute('data-expanded'), 'true');
    await page.keyboard.press('Escape');
    assert.equal(await page.getByTestId('sidebar').getAttribute('data-expanded'), 'false');

    // After choosing an item, focus is back on the menu's button.
    await page.getByTestId('user-menu').click();
    await page.getByRole('menuitemradio', { name: 'Gelap' }).click();
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.testid), 'user-menu');
    await page.getByTestId('user-menu').click();
    await page.getByRole('menuitemradio', { name: 'Terang' }).click();
    await context.close();
  });

  it('shows the sign-out of the More sheet in red on a phone', async () => {
    const { context, page } = await newPage(browser, { width: 390, height: 844 });
    await signIn(page, owner.email);
    await signedInAs(page, owner.name);
    await page.getByTestId('more').click();
    const signOut = page.getByRole('dialog').getByRole('button', { name: 'Keluar' });
    // The danger red, not the outline button's own text colour that it overrides.
    const [color, red] = await signOut.evaluate((button) => {
      const probe = document.createElement('span');
      probe.className = 'text-red-600';
      document.body.append(probe);
      const colors = [getComputedStyle(button).color, getComputedStyle(probe).color];
      probe.remove();
      return colors;
    });
    assert.equal(color, red);
    await context.close();
  });
});

// Last in this file: the server is stopped and started again.
describe('a lost connection', () => {
  it('still reaches the next screen when its code fails to arrive during the visit', async () => {
    const { context, page } = await newPage(browser);
    // The Wi-Fi drops just as the register's code is fetched after signing in.
    let dropped = 0;
    await page.route(/\/build\/assets\/(Pos|app-frame)-[^/]+\.js$/, (route) => {
      if (dropped >= 2) return route.continue();
      dropped += 1;
      return route.abort('internetdisconnected');
    });
    await signIn(page, owner.email);
    await page.waitForURL('**/pos');
    await page.getByRole('heading', { name: 'Kasir' }).waitFor();
    assert.equal(dropped, 2, 'both chunks failed once');
    await context.close();
  });

  it('says so, keeps what was typed, and recovers when the server is back', async () => {
    const worker = await newPage(browser);
    await signIn(worker.page, owner.email);
    await signedInAs(worker.page, owner.name);
    const guest = await newPage(browser, { width: 390, height: 844 });
    await guest.page.goto('/login');
    await guest.page.getByLabel('Email', { exact: true }).fill(owner.email);
    await guest.page.locator('input[name="password"]').fill(owner.password);

    await stopServer();
    await worker.page.getByTestId('live-offline').getByText('Offline · menyambung ulang…').waitFor({
      timeout: 30_000,
    });
    // The sign-in page of a phone says so too.
    await guest.page.getByTestId('live-offline').getByText('Offline · menyambung ulang…').waitFor({
      timeout: 30_000,
    });
    // ...clear of the header's logo and language menu, which leave it no room on a phone.
    const mark = await guest.page.getByTestId('live-offline').locator('span').boundingBox();
    const header = await guest.page.locator('header').first().boundingBox();
    assert.ok(
      mark.y >= header.y + header.height - 1,
      `mark at ${mark.y}, header ends at ${header.y + header.height}`,
    );
    await screenshot(guest.page, 'sign-in-offline-390');

    const submit = guest.page.getByRole('button', { name: 'Masuk', exact: true });
    await submit.click();
    await guest.page
      .getByRole('alert')
      .getByText('Tidak dapat terhubung ke Bilumo. Periksa koneksi, lalu coba lagi.')
      .waitFor();
    assert.equal(await guest.page.locator('input[name="email"]').inputValue(), owner.email);
    assert.equal(await guest.page.locator('input[name="password"]').inputValue(), owner.password);
    await until(() => submit.isEnabled(), 'the button to be usable again', 20_000);

    // A visit that cannot reach the server keeps the screen it started from.
    const before = worker.page.url();
    await worker.page.locator('[data-testid="sidebar"] [data-nav="orders"]').click();
    await worker.page
      .getByRole('alert')
      .getByText(/Tidak dapat terhubung ke Bilumo/)
      .waitFor();
    assert.equal(worker.page.url(), before);

    restartedServer = await startServer();
    await worker.page.getByTestId('live-offline').waitFor({ state: 'detached', timeout: 60_000 });
    await guest.page.getByTestId('live-offline').waitFor({ state: 'detached', timeout: 60_000 });
    await submit.click();
    await guest.page.waitForURL('**/pos');
    await worker.context.close();
    await guest.context.close();
  });
});
