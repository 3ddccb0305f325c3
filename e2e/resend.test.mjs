// Weak Wi-Fi at the register: the answer to placing an order, adding a round or taking a payment
// is lost after the server committed it. The register sends the same action again under its key
// and ends where it would have without the loss, with one order, one round, one payment, and one
// announcement for the other screens.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  addItem,
  launchBrowser,
  newPage,
  owner,
  registerOwner,
  send,
  signIn,
  sourceId,
  sql,
} from './support.mjs';

const shots = process.env.BILUMO_E2E_SHOTS ?? join(tmpdir(), 'bilumo-e2e-shots');
mkdirSync(shots, { recursive: true });

let browser;
let teh;
let watcher;

const tile = (page, name) => page.locator(`[data-testid="menu-tile"][data-item="${name}"]`);

async function openPos(viewport = { width: 1280, height: 820 }) {
  const { context, page } = await newPage(browser, viewport);
  await signIn(page, owner.email);
  await page.waitForURL(/\/pos$/);
  await page.locator('[data-testid="menu-search"]').waitFor();
  return { context, page };
}

/**
 * Lets the server handle the first request that `matches` (so its change is committed), then
 * drops its answer as a reset connection would. Returns the keys every matching request carried.
 */
async function dropFirstAnswer(page, matches) {
  const keys = [];
  let dropped = false;
  await page.route(
    (url) => matches(url.pathname),
    async (route) => {
      const request = route.request();
      if (request.method() !== 'POST') return route.fallback();
      keys.push(request.headers()['idempotency-key']);
      if (dropped) return route.fallback();
      dropped = true;
      await route.fetch();
      await route.abort('connectionreset');
    },
  );
  return keys;
}

/** A page that only listens: it records every live event of the outlet it receives. */
async function startWatcher() {
  const { context, page } = await newPage(browser);
  await signIn(page, owner.email);
  await page.waitForURL(/\/pos$/);
  await page.goto('/orders');
  await page.evaluate(() => {
    window.seen = [];
    document.addEventListener('inertia:live', (event) =>
      window.seen.push({ event: event.detail.event, order: event.detail.payload?.order_id }),
    );
  });
  return { context, page };
}

/**
 * Places an order from outside any screen and waits until the watcher heard of it. Events of one
 * channel arrive in order, so whatever the watcher holds before this one is all it will ever get
 * for the earlier changes.
 */
async function marker({ timeout = 30_000 } = {}) {
  const answer = await send(watcher.page, 'POST', '/orders', {
    type: 'takeaway',
    source_id: sourceId('walk_in'),
    items: [{ item_id: teh, quantity: 1 }],
    expected_total: 8000,
  });
  assert.equal(answer.status, 200, answer.text);
  const id = Number(sql('SELECT max(id) FROM orders;'));
  await watcher.page.waitForFunction(
    (order) => window.seen.some((seen) => seen.event === 'OrderPlaced' && seen.order === order),
    id,
    { timeout },
  );
  const seen = await watcher.page.evaluate(() => window.seen.splice(0));
  return { id, before: seen.filter((entry) => entry.order !== id) };
}

before(async () => {
  browser = await launchBrowser();
  const { context, page } = await newPage(browser);
  await registerOwner(page);
  await context.close();
  sql('UPDATE outlets SET kitchen_enabled = 1;');
  teh = addItem('Es Teh', 8000, { category: 'Minuman' });
  watcher = await startWatcher();
  // The watcher subscribes some time after its page loaded; once a change reached it, it is live.
  for (let attempt = 1; ; attempt += 1) {
    try {
      await marker({ timeout: 5_000 });
      break;
    } catch (error) {
      if (attempt === 6) throw error;
    }
  }
});

after(async () => {
  await watcher?.context.close();
  await browser?.close();
});

describe('resending on a weak connection', { concurrency: false }, () => {
  it('places a paid order once when the answer to placing it is lost', async () => {
    const { context, page } = await openPos();
    const keys = await dropFirstAnswer(page, (path) => path === '/orders');
    const ordersBefore = Number(sql('SELECT count(*) FROM orders;'));
    await tile(page, 'Es Teh').click();
    await tile(page, 'Es Teh').click();
    await page.locator('[data-testid="charge"]', { hasText: 'Tagih Rp 16.000' }).click();
    await page.getByRole('radio', { name: 'QRIS' }).click();
    await page.locator('[data-testid="payment-confirm"]').click();
    await page
      .locator('[data-testid="success-title"]', { hasText: /Pesanan #\d+ dibuat/ })
      .waitFor({ timeout: 30_000 });

    assert.equal(keys.length, 2, 'the action went once more after the lost answer');
    assert.match(keys[0], /^[0-9a-f]{32}$/);
    assert.equal(keys[1], keys[0]);
    assert.equal(Number(sql('SELECT count(*) FROM orders;')), ordersBefore + 1);
    const placed = Number(sql('SELECT max(id) FROM orders;'));
    assert.equal(sql(`SELECT count(*) FROM payments WHERE order_id = ${placed};`), '1');
    const { before: heard } = await marker();
    assert.deepEqual(
      heard.filter((entry) => entry.order === placed).map((entry) => entry.event),
      ['OrderPlaced'],
    );
    await context.close();
  });

  it('adds a round and takes its payment once when both answers are lost', async () => {
    const { context, page } = await openPos();
    await tile(page, 'Es Teh').click();
    await page.locator('[data-testid="pay-later"]').click();
    await page
      .locator('[role="status"]', { hasText: /Pesanan #\d+ dikirim ke dapur · belum dibayar/ })
      .waitFor();
    const bill = Number(sql('SELECT max(id) FROM orders;'));
    const number = sql(`SELECT number FROM orders WHERE id = ${bill};`);
    await page.goto(`/pos?tambah=${bill}`);
    await page
      .locator('[data-testid="panel-title"]', { hasText: `Tambah ke #${number}` })
      .waitFor();

    const roundKeys = await dropFirstAnswer(page, (path) => path === `/orders/${bill}/rounds`);
    await tile(page, 'Es Teh').click();
    await page.locator('[data-testid="send-round"]').click();
    await page
      .locator('[data-testid="round-title"]', { hasText: 'Tambahan 1 dikirim ke dapur' })
      .waitFor({ timeout: 30_000 });
    assert.equal(roundKeys.length, 2);
    assert.equal(roundKeys[1], roundKeys[0]);
    assert.equal(sql(`SELECT count(*) FROM order_rounds WHERE order_id = ${bill};`), '2');
    assert.equal(sql(`SELECT total FROM orders WHERE id = ${bill};`), '16000');

    const payKeys = await dropFirstAnswer(page, (path) => path === `/orders/${bill}/payments`);
    await page.locator('[data-testid="round-pay"]', { hasText: 'Bayar Rp 16.000' }).click();
    await page.getByRole('radio', { name: 'QRIS' }).click();
    await page.locator('[data-testid="payment-confirm"]').click();
    await page
      .locator('[data-testid="success-title"]', { hasText: `Tagihan #${number} lunas` })
      .waitFor({ timeout: 30_000 });
    assert.equal(payKeys.length, 2);
    assert.equal(payKeys[1], payKeys[0]);
    assert.notEqual(payKeys[0], roundKeys[0], 'every action has a key of its own');
    assert.equal(sql(`SELECT count(*) FROM payments WHERE order_id = ${bill};`), '1');

    const { before: heard } = await marker();
    assert.deepEqual(
      heard.filter((entry) => entry.order === bill).map((entry) => entry.event),
      ['OrderPlaced', 'ItemsAdded', 'OrderUpdated'],
    );
    await context.close();
  });

  it('cancels an order once on the orders screen when the answer is lost', async () => {
    const { context, page } = await openPos();
    const { id, before: heardBefore } = await marker();
    assert.deepEqual(heardBefore, []);
    const number = sql(`SELECT number FROM orders WHERE id = ${id};`);
    await page.goto('/orders');
    await page.locator(`[data-testid="order-row"][data-order="${number}"] button`).first().click();
    await page.locator(`[data-testid="order-details"][data-order="${number}"]`).waitFor();
    const keys = await dropFirstAnswer(page, (path) => path === `/orders/${id}/cancellation`);
    await page.getByTestId('cancel-order').click();
    const confirm = page.getByRole('dialog', { name: `Batalkan pesanan #${number}?` });
    await confirm.getByRole('button', { name: 'Pelanggan membatalkan' }).click();
    await confirm.getByRole('button', { name: 'Ya, batalkan' }).click();
    await page.getByText(`Pesanan #${number} dibatalkan.`).waitFor({ timeout: 30_000 });
    assert.equal(keys.length, 2);
    assert.equal(keys[1], keys[0]);
    assert.equal(sql(`SELECT status FROM orders WHERE id = ${id};`), 'cancelled');
    assert.equal(
      sql(`SELECT count(*) FROM order_events WHERE order_id = ${id} AND type = 'cancelled';`),
      '1',
    );
    const { before: heard } = await marker();
    assert.deepEqual(
      heard.filter((entry) => entry.order === id).map((entry) => entry.event),
      ['OrderCancelled'],
    );
    await context.close();
  });

  it('shows that it is still sending, allows no second action, and keeps the cart when it gives up', async () => {
    const { context, page } = await openPos();
    let release;
    const held = new Promise((resolve) => {
      release = resolve;
    });
    let tries = 0;
    // The first try never reaches the server; the second waits until the test has looked.
    await page.route(
      (url) => url.pathname === '/orders',
      async (route) => {
        if (route.request().method() !== 'POST') return route.fallback();
        tries += 1;
        if (tries === 1) return route.abort('connectionreset');
        await held;
        return route.abort('connectionreset');
      },
    );
    const ordersBefore = sql('SELECT count(*) FROM orders;');
    await tile(page, 'Es Teh').click();
    await page.locator('[data-testid="pay-later"]').click();
    const notice = page.locator('[data-testid="still-sending"]');
    await notice
      .filter({ hasText: 'Koneksi lemah. Masih mengirim… (percobaan 2 dari 5)' })
      .waitFor();
    await page.waitForFunction(() =>
      document.querySelector('[data-testid="pay-later"]')?.hasAttribute('disabled'),
    );
    await page.screenshot({ path: join(shots, 'resend-still-sending-1280-id.png') });
    release();

    // Every later try is lost too: the register says so and keeps what was in the cart.
    await page
      .locator('[role="alert"]', { hasText: 'Tidak dapat terhubung ke Bilumo' })
      .waitFor({ timeout: 30_000 });
    await notice.waitFor({ state: 'detached' });
    assert.equal(tries, 5);
    assert.equal(sql('SELECT count(*) FROM orders;'), ordersBefore);
    await page.locator('[data-testid="cart-line"]').waitFor();
    assert.equal(await page.locator('[data-testid="pay-later"]').isDisabled(), false);
    await context.close();
  });
});
