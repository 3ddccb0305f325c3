// Browser tests of the frame: registration, sign-in, navigation, theme, language, live reloads.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  addStaff,
  hasTitle,
  launchBrowser,
  newPage as openPage,
  owner,
  signIn,
  sql,
} from './support.mjs';

let browser;
const newPage = (viewport) => openPage(browser, viewport);

const navKeys = (page) =>
  page
    .locator('[data-testid="sidebar"] [data-nav]')
    .evaluateAll((links) => links.map((link) => link.dataset.nav));

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

describe('sign-in and registration', { concurrency: false }, () => {
  it('registers a business and lands on the first screen in the app frame', async () => {
    const { context, page } = await newPage();
    await page.goto('/register');
    await hasTitle(page, 'Daftarkan usaha Anda · Bilumo');
    await page.getByLabel('Nama usaha').fill(owner.business);
    await page.getByLabel('Nama Anda').fill(owner.name);
    await page.getByLabel('Email').fill(owner.email);
    await page.getByLabel('Kata sandi').fill('pendek');
    await page.getByRole('button', { name: 'Buat akun' }).click();
    await page.getByText('Kata sandi minimal 8 karakter.').waitFor();
    assert.equal(
      await page.getByLabel('Kata sandi').inputValue(),
      '',
      'password emptied after an attempt',
    );

    await page.getByLabel('Kata sandi').fill(owner.password);
    await page.getByRole('button', { name: 'Buat akun' }).click();
    await page.waitForURL('**/pos');
    await page.getByRole('heading', { name: 'Kasir', exact: true }).waitFor();
    await hasTitle(page, 'Kasir · Bilumo');
    // Collapsed is the default; the choice to expand is kept on wide screens.
    assert.equal(await page.getByTestId('sidebar').getAttribute('data-expanded'), 'false');
    await page.getByTestId('sidebar-toggle').click();
    await page.reload();
    assert.equal(await page.getByTestId('sidebar').getAttribute('data-expanded'), 'true');
    assert.equal(await page.getByTestId('business-name').textContent(), owner.business);
    assert.equal(
      await page.locator('#print-host').count(),
      1,
      'the shell mounts its extras around the page',
    );
    // The desktop program starts its first outlet without the kitchen screen.
    assert.deepEqual(await navKeys(page), [
      'pos',
      'orders',
      'menu',
      'reports',
      'staff',
      'settings',
    ]);
    assert.equal(
      await page.locator('[data-testid="sidebar"] [data-nav="pos"]').getAttribute('aria-current'),
      'page',
    );
    await context.close();
  });

  it('signs out, refuses a wrong password with one error line, then signs in', async () => {
    const { context, page } = await newPage();
    await signIn(page, owner.email);
    await page.waitForURL('**/pos');
    await page.getByTestId('user-menu').click();
    await page.getByRole('menuitem', { name: 'Keluar' }).click();
    await page.waitForURL('**/login');

    // A guest's language choice reloads the sign-in page in place.
    await page.getByTestId('language-menu').click();
    await page.getByRole('menuitemradio', { name: 'English' }).click();
    await page.getByRole('heading', { name: 'Sign in to Bilumo' }).waitFor();
    await page.getByTestId('language-menu').click();
    await page.getByRole('menuitemradio', { name: 'Bahasa Indonesia' }).click();
    await page.getByRole('heading', { name: 'Masuk ke Bilumo' }).waitFor();

    const submit = page.getByRole('button', { name: 'Masuk', exact: true });
    await page.getByLabel('Email', { exact: true }).fill('   ');
    await page.locator('input[name="password"]').fill('x');
    assert.equal(await submit.isDisabled(), true, 'blank e-mail keeps Sign in disabled');

    await page.getByLabel('Email', { exact: true }).fill(owner.email.toUpperCase());
    await page.locator('input[name="password"]').fill('salah-sekali');
    await submit.click();
    const error = page.getByTestId('login-error');
    await error.waitFor();
    assert.equal(await error.count(), 1);
    assert.equal(await error.textContent(), 'Email atau kata sandi salah.');
    assert.equal(await page.locator('input[name="password"]').inputValue(), '');
    assert.equal(await page.locator('input[name="email"]').getAttribute('aria-invalid'), 'true');
    assert.equal(await page.locator('input[name="password"]').getAttribute('aria-invalid'), 'true');

    await page.locator('input[name="password"]').fill(owner.password);
    await submit.click();
    await page.waitForURL('**/pos');
    await context.close();
  });
});

describe('app frame', { concurrency: false }, () => {
  before(() => {
    addStaff('Budi Kasir', 'budi@example.com', 'cashier');
    addStaff('Dewi Dapur', 'dewi@example.com', 'kitchen');
    addStaff('Tono Baru', 'tono@example.com', 'cashier', { outlet: false });
  });

  it('offers the entries the role may open', async () => {
    const { context, page } = await newPage();
    await signIn(page, 'budi@example.com');
    await page.waitForURL('**/pos');
    await page.getByRole('heading', { name: 'Kasir', exact: true }).waitFor();
    // Cashiers may see the kitchen, but this outlet has it switched off.
    assert.deepEqual(await navKeys(page), ['pos', 'orders']);
    await context.close();
  });

  it('shows a kitchen-only user no navigation at all', async () => {
    const { context, page } = await newPage();
    await signIn(page, 'dewi@example.com');
    await page.waitForURL('**/home');
    await page.getByTestId('home-title').getByText('Selamat datang, Dewi Dapur').waitFor();
    assert.equal(await page.getByTestId('sidebar').count(), 0);
    assert.equal(await page.getByTestId('bottombar').count(), 0);
    await context.close();
  });

  it('shows the code text on the error page of a user without an outlet', async () => {
    const { context, page } = await newPage();
    await signIn(page, 'tono@example.com');
    await page.getByRole('heading', { name: 'Tidak ada akses' }).waitFor();
    assert.equal(
      await page.getByTestId('error-text').textContent(),
      'Anda belum ditugaskan ke outlet yang aktif. Hubungi pemilik usaha.',
    );
    await context.close();
  });

  it('shows the page-not-found text for an unknown address', async () => {
    const { context, page } = await newPage();
    await page.goto('/tidak-ada');
    await page.getByRole('heading', { name: 'Halaman tidak ditemukan' }).waitFor();
    assert.equal(await page.getByTestId('error-text').textContent(), 'Data tidak ditemukan.');
    await hasTitle(page, 'Halaman tidak ditemukan · Bilumo');
    await context.close();
  });

  it('switches the active outlet from the outlet badge', async () => {
    sql(`CREATE TEMP TABLE copy AS SELECT * FROM outlets WHERE id = 1;
         UPDATE copy SET id = (SELECT max(id) + 1 FROM outlets), name = 'Cabang Dua';
         INSERT INTO outlets SELECT * FROM copy;`);
    const { context, page } = await newPage();
    await signIn(page, owner.email);
    await page.waitForURL('**/pos');
    await page.getByTestId('sidebar-toggle').click();
    const outletName = page.getByTestId('sidebar').getByTestId('outlet-name');
    const current = await outletName.textContent();
    const [target, targetId] = current === 'Cabang Dua' ? [owner.business, 1] : ['Cabang Dua', 2];
    await page.getByTestId('sidebar').getByRole('button', { name: owner.business }).click();
    const switched = page.waitForRequest(
      (request) => request.method() === 'PUT' && request.url().endsWith('/active-outlet'),
    );
    await page.getByRole('menuitemradio', { name: target }).click();
    assert.deepEqual(JSON.parse((await switched).postData() ?? '{}'), { outlet_id: targetId });
    await outletName.getByText(target, { exact: true }).waitFor();
    await context.close();
  });

  it('puts the first four entries in the bottom bar and the rest under More', async () => {
    const { context, page } = await newPage({ width: 390, height: 844 });
    await signIn(page, owner.email);
    await page.waitForURL('**/pos');
    const bar = page.getByTestId('bottombar');
    await bar.waitFor();
    assert.equal(await page.getByTestId('sidebar').isVisible(), false);
    const barKeys = await bar
      .locator('[data-nav]')
      .evaluateAll((links) => links.map((link) => link.dataset.nav));
    assert.deepEqual(barKeys, ['pos', 'orders', 'menu', 'reports']);
    await page.getByTestId('more').click();
    const sheet = page.getByRole('dialog');
    const sheetKeys = await sheet
      .locator('[data-nav]')
      .evaluateAll((links) => links.map((link) => link.dataset.nav));
    assert.deepEqual(sheetKeys, ['staff', 'settings']);
    await sheet.getByRole('button', { name: 'Keluar' }).waitFor();
    await context.close();
  });

  it('keeps the theme and the language across a reload', async () => {
    const { context, page } = await newPage();
    await signIn(page, owner.email);
    await page.waitForURL('**/pos');
    const dark = () => page.evaluate(() => document.documentElement.classList.contains('dark'));
    assert.equal(await dark(), false);
    await page.getByTestId('dark-mode-toggle').click();
    assert.equal(await dark(), true);
    await page.reload();
    assert.equal(await dark(), true, 'dark before and after the client starts');

    await page.getByTestId('user-menu').click();
    await page.getByRole('menuitemradio', { name: 'English' }).click();
    await page.getByRole('heading', { name: 'Register', exact: true }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
    await page.reload();
    await page.getByRole('heading', { name: 'Register', exact: true }).waitFor();
    assert.equal(await dark(), true);

    // Another tab of the same browser follows a theme change through the storage event.
    const other = await context.newPage();
    await other.goto('/pos');
    await other.getByRole('heading', { name: 'Register', exact: true }).waitFor();
    assert.equal(
      await other.evaluate(() => document.documentElement.classList.contains('dark')),
      true,
    );
    await page.getByTestId('dark-mode-toggle').click();
    await other.waitForFunction(() => !document.documentElement.classList.contains('dark'));

    // Back to Indonesian for the tests that follow.
    await page.getByTestId('user-menu').click();
    await page.getByRole('menuitemradio', { name: 'Bahasa Indonesia' }).click();
    await page.getByRole('heading', { name: 'Kasir', exact: true }).waitFor();
    await context.close();
  });
});

describe('live updates', () => {
  it('reloads only the live prop on a second page when the other one places an order', async () => {
    const watcher = await newPage();
    const actor = await newPage();
    await signIn(actor.page, owner.email);
    await actor.page.waitForURL('**/pos');

    const authorised = watcher.page.waitForResponse(
      (response) => response.url().endsWith('/broadcasting/auth') && response.status() === 200,
    );
    const authRequest = watcher.page.waitForRequest((request) =>
      request.url().endsWith('/broadcasting/auth'),
    );
    await signIn(watcher.page, owner.email);
    await watcher.page.waitForURL('**/pos');
    await authorised;
    // The channel of the active outlet, as the page asked the server to authorise it.
    const channel = new URLSearchParams((await authRequest).postData() ?? '').get('channel_name');
    assert.match(channel ?? '', /^private-outlets\.\d+\.orders$/);
    await watcher.page.evaluate(() => {
      window.__live = [];
      document.addEventListener('inertia:live', (event) => window.__live.push(event.detail));
    });

    const reload = watcher.page.waitForRequest(
      (request) => request.headers()['x-inertia-partial-data'] !== undefined,
    );
    // The second browser places a real order; the server announces it after the commit.
    sql(`INSERT INTO categories (business_id, name, color, created_at, updated_at)
         SELECT business_id, 'Minuman', 'teal', created_at, updated_at FROM users WHERE id = 1;
         INSERT INTO items (business_id, category_id, name, price, created_at, updated_at)
         SELECT business_id, last_insert_rowid(), 'Es Teh', 15000, created_at, updated_at FROM users WHERE id = 1;`);
    const itemId = Number(sql(`SELECT max(id) FROM items;`));
    const sourceId = Number(sql(`SELECT id FROM order_sources WHERE code = 'walk_in';`));
    const placed = await actor.page.evaluate(
      async ({ itemId, sourceId }) => {
        const token = decodeURIComponent(
          /(?:^|; )XSRF-TOKEN=([^;]*)/.exec(document.cookie)?.[1] ?? '',
        );
        const response = await fetch('/orders', {
          method: 'POST',
          headers: {
            'Content-Type': 'application/json',
            'X-Inertia': 'true',
            'X-Requested-With': 'XMLHttpRequest',
            'X-XSRF-TOKEN': token,
          },
          body: JSON.stringify({
            type: 'takeaway',
            source_id: sourceId,
            items: [
              { item_id: itemId, variant_id: null, modifier_option_ids: [], quantity: 1, note: '' },
            ],
            expected_total: 15000,
          }),
        });
        return `${response.status} ${(await response.text()).slice(0, 400)}`;
      },
      { itemId, sourceId },
    );
    assert.equal(sql(`SELECT count(*) FROM orders;`), '1', `order not placed: ${placed}`);

    const request = await reload;
    assert.equal(request.headers()['x-inertia-partial-data'], 'openBills');
    assert.match(request.headers()['x-socket-id'] ?? '', /^\d+\.\d+$/);
    const live = await watcher.page.evaluate(() => window.__live);
    const [orderId, number] = sql(`SELECT id, number FROM orders;`).split('|').map(Number);
    assert.deepEqual(live, [
      {
        props: ['openBills'],
        channel,
        event: 'OrderPlaced',
        payload: { order_id: orderId, number },
      },
    ]);
    await watcher.context.close();
    await actor.context.close();
  });
});
