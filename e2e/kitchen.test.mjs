// The kitchen screen against the real server: a register (a second browser context with its
// own session) places, extends and cancels orders; the kitchen context shows and moves them.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  addItem,
  addStaff,
  dataDir,
  hasTitle,
  launchBrowser,
  newPage,
  owner,
  registerOwner,
  send,
  signIn,
  sourceId,
  sql,
} from './support.mjs';

// Anything that waits on a live update or a server round trip gets this long: the machine
// running the tests may be busy with other builds.
const LIVE_TIMEOUT = 30_000;
const cook = { name: 'Dewi Dapur', email: 'dewi@example.com' };
const shots = process.env.BILUMO_E2E_SHOTS ?? join(dataDir, 'screenshots');

let browser;
let register; // the register's context: places and changes orders as a cashier's screen would
const menu = {};

/** Records every oscillator the page starts, so a test can see which sound was requested. */
function recordTones() {
  window.__tones = [];
  const base = window.BaseAudioContext ?? window.AudioContext;
  if (!base) return;
  const create = base.prototype.createOscillator;
  base.prototype.createOscillator = function createRecordedOscillator() {
    const oscillator = create.call(this);
    const start = oscillator.start.bind(oscillator);
    oscillator.start = (when) => {
      // The engine keeps frequencies as 32-bit floats: 783.99 reads back as 783.98999.
      const frequency = Math.round(oscillator.frequency.value * 100) / 100;
      window.__tones.push({ wave: oscillator.type, frequency });
      start(when);
    };
    return oscillator;
  };
}

/** Resolves when the broadcast server confirms the page's subscription to the outlet's orders. */
function orderChannelSubscribed(page) {
  return new Promise((resolve) => {
    page.on('websocket', (socket) => {
      socket.on('framereceived', ({ payload }) => {
        const text = String(payload);
        if (
          text.includes('pusher_internal:subscription_succeeded') &&
          /private-outlets\.\d+\.orders/.test(text)
        )
          resolve();
      });
    });
  });
}

function within(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms: ${what}`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

/**
 * A kitchen screen signed in as the cook, whose live subscription is confirmed by the broadcast
 * server before the test goes on: events published after that reach it. With `muted` the screen
 * starts with its sound switched off, so a test can switch it on by a tap of its own.
 */
async function openKitchen(viewport, { muted = false } = {}) {
  const opened = await newPage(browser, viewport);
  await opened.context.addInitScript(recordTones);
  await signIn(opened.page, cook.email);
  await opened.page.waitForURL(/\/(kitchen|home|pos)$/);
  if (muted) await opened.page.evaluate(() => localStorage.setItem('bilumo.kitchen.sound', 'off'));
  // The socket of this page load is the one whose subscription counts.
  const subscribed = orderChannelSubscribed(opened.page);
  await opened.page.goto('/kitchen');
  await opened.page.getByTestId('kitchen').waitFor();
  await within(subscribed, LIVE_TIMEOUT, 'subscription to the outlet channel');
  // A full page load from here on would reset this mark; live updates must not need one.
  await opened.page.evaluate(() => {
    window.__sameDocument = true;
  });
  return opened;
}

const line = (item, quantity = 1, note = '') => ({
  item_id: menu[item].id,
  variant_id: null,
  modifier_option_ids: [],
  quantity,
  note,
});
const totalOf = (lines) =>
  lines.reduce((sum, entry) => {
    const item = Object.values(menu).find((candidate) => candidate.id === entry.item_id);
    return sum + item.price * entry.quantity;
  }, 0);

/** Places an order from the register; returns its id and number. */
async function placeOrder(fields) {
  const items = fields.items;
  const answer = await send(register.page, 'POST', '/orders', {
    type: 'takeaway',
    source_id: sourceId('walk_in'),
    ...fields,
    expected_total: totalOf(items),
  });
  assert.equal(answer.status, 200, answer.text);
  const [id, number] = sql(`SELECT id, number FROM orders ORDER BY id DESC LIMIT 1;`)
    .split('|')
    .map(Number);
  assert.equal(answer.json?.props?.errors?.items, undefined, answer.text);
  return { id, number };
}

async function addRound(order, items) {
  const total = Number(sql(`SELECT total FROM orders WHERE id = ${order.id};`));
  const answer = await send(register.page, 'POST', `/orders/${order.id}/rounds`, {
    items,
    expected_total: total + totalOf(items),
  });
  assert.equal(answer.status, 200, answer.text);
  assert.deepEqual(answer.json?.props?.errors ?? {}, {}, answer.text);
}

const ticket = (page, order, round = 1) => page.locator(`#kitchen-ticket-${order.id}-${round}`);
const lane = (page, status) => page.getByTestId(`lane-${status}`);
const laneKeys = (page, status) =>
  lane(page, status)
    .locator('[data-ticket]')
    .evaluateAll((tickets) => tickets.map((element) => element.dataset.ticket));

/** Every PUT of a round status the page sends, with its body. */
function statusRequests(page) {
  const sent = [];
  page.on('request', (request) => {
    if (request.method() === 'PUT' && /\/orders\/\d+\/status$/.test(request.url()))
      sent.push({ url: new URL(request.url()).pathname, body: JSON.parse(request.postData()) });
  });
  return sent;
}

const tones = (page) => page.evaluate(() => window.__tones.map((tone) => tone.frequency));
const clearTones = (page) => page.evaluate(() => window.__tones.splice(0));

before(async () => {
  browser = await launchBrowser();
  register = await newPage(browser);
  await registerOwner(register.page);
  addStaff(cook.name, cook.email, 'kitchen');
  menu.nasi = {
    id: addItem('Nasi Goreng Spesial', 25_000, { category: 'Makanan' }),
    price: 25_000,
  };
  menu.teh = { id: addItem('Es Teh Manis', 8_000), price: 8_000 };
  menu.mie = { id: addItem('Mie Ayam Bakso', 22_000, { category: 'Makanan' }), price: 22_000 };
  mkdirSync(shots, { recursive: true });
});

after(async () => {
  await browser?.close();
});

describe('kitchen screen', { concurrency: false }, () => {
  it('tells an outlet without a kitchen where to turn it on', async () => {
    const { context, page } = await newPage(browser);
    await signIn(page, owner.email);
    await page.waitForURL('**/pos');
    await page.goto('/kitchen');
    await page
      .getByTestId('kitchen-off')
      .getByText('Outlet ini tidak memakai layar dapur')
      .waitFor();
    await page.getByText(`Pesanan di ${owner.business} langsung selesai begitu dibuat`).waitFor();
    const link = page.getByRole('link', { name: 'Buka pengaturan outlet' });
    assert.equal(await link.getAttribute('href'), '/settings/outlets');
    await hasTitle(page, 'Dapur · Bilumo');
    await context.close();
    sql(`UPDATE outlets SET kitchen_enabled = 1;`);
  });

  let first; // dine-in with two rounds
  let second; // a delivery

  it('shows each round as a ticket in its lane and moves it on and back', async () => {
    first = await placeOrder({
      type: 'dine_in',
      table_number: '7',
      customer_name: 'Budi',
      note: 'Tanpa sambal',
      items: [line('nasi', 2, 'pedas sedang'), line('teh', 3)],
    });
    second = await placeOrder({
      type: 'delivery',
      source_id: sourceId('gofood'),
      customer_name: 'Rina',
      delivery: { ref: 'GF-12345', driver_name: 'Agus', driver_plate: 'B 1234 XYZ' },
      items: [line('mie')],
    });
    await addRound(first, [line('teh')]);
    // Waiting times that cross the amber and red marks.
    sql(`UPDATE order_rounds SET created_at = datetime('now', '-25 minutes')
         WHERE order_id = ${first.id} AND number = 1;
         UPDATE order_rounds SET created_at = datetime('now', '-12 minutes')
         WHERE order_id = ${second.id};`);

    const { context, page } = await openKitchen({ width: 1280, height: 900 });
    const sent = statusRequests(page);
    await hasTitle(page, 'Dapur · Bilumo');
    // A kitchen-only user works without the app's navigation.
    assert.equal(await page.getByTestId('sidebar').count(), 0);

    assert.deepEqual(await laneKeys(page, 'new'), [
      `${first.id}:1`,
      `${second.id}:1`,
      `${first.id}:2`,
    ]);
    assert.equal(await lane(page, 'new').getByTestId('lane-count').textContent(), '3');
    await lane(page, 'preparing').getByText('Tidak ada yang sedang disiapkan').waitFor();
    await lane(page, 'ready').getByText('Belum ada pesanan yang siap').waitFor();
    await page.locator('[data-filter="all"]').getByText('3').waitFor();

    const roundOne = ticket(page, first);
    const text = await roundOne.innerText();
    for (const expected of [
      `#${first.number}`,
      'Dine-in · Meja 7',
      'Belum bayar',
      'Budi',
      '2×',
      'Nasi Goreng Spesial',
      'pedas sedang',
      '3×',
      'Catatan: Tanpa sambal',
    ])
      assert.ok(text.includes(expected), `round 1 shows ${expected}: ${text}`);
    const roundTwo = await ticket(page, first, 2).innerText();
    assert.ok(roundTwo.includes('Tambahan'), roundTwo);
    assert.ok(!roundTwo.includes('Catatan:'), 'the order note stays on round 1');
    const delivery = await ticket(page, second).innerText();
    for (const expected of ['Delivery', 'GoFood', 'GF-12345', 'Agus · B 1234 XYZ', 'Rina'])
      assert.ok(delivery.includes(expected), `delivery shows ${expected}: ${delivery}`);
    assert.ok(!text.includes('Offline / Walk-in') && !text.includes('Walk-in'));

    const tone = (order, round) =>
      ticket(page, order, round).getByTestId('elapsed').getAttribute('data-tone');
    assert.equal(await tone(first, 1), 'red');
    assert.equal(await tone(second, 1), 'amber');
    assert.equal(await tone(first, 2), 'neutral');
    // The waiting time counts up by itself.
    const elapsed = ticket(page, first, 2).getByTestId('elapsed');
    const shown = await elapsed.textContent();
    await page.waitForFunction(
      ({ id, before }) =>
        document.querySelector(`#kitchen-ticket-${id}-2 [data-testid="elapsed"]`)?.textContent !==
        before,
      { id: first.id, before: shown },
      { timeout: LIVE_TIMEOUT },
    );

    // Start, then undo. Two taps in one go send one request; a real double tap could land its
    // second tap on the ticket that moves up into the emptied place.
    await ticket(page, second)
      .getByRole('button', { name: 'Mulai' })
      .evaluate((button) => {
        button.click();
        button.click();
      });
    await lane(page, 'preparing').locator(`[data-ticket="${second.id}:1"]`).waitFor();
    await page.waitForFunction(() => !document.querySelector('[data-ticket][aria-busy]'));
    assert.deepEqual(sent, [
      {
        url: `/orders/${second.id}/status`,
        body: { to: 'preparing', expected_status: 'new', round: 1 },
      },
    ]);
    assert.equal(
      sql(`SELECT status FROM order_rounds WHERE order_id = ${second.id};`),
      'preparing',
    );
    await ticket(page, second)
      .getByRole('button', { name: 'Urungkan: kembalikan ke Baru' })
      .click();
    await lane(page, 'new').locator(`[data-ticket="${second.id}:1"]`).waitFor();
    await page.waitForFunction(() => !document.querySelector('[data-ticket][aria-busy]'));
    assert.equal(sql(`SELECT status FROM order_rounds WHERE order_id = ${second.id};`), 'new');

    // Round 1 goes all the way; the order stays for its second round.
    await roundOne.getByRole('button', { name: 'Mulai' }).click();
    await lane(page, 'preparing').locator(`[data-ticket="${first.id}:1"]`).waitFor();
    await roundOne.getByRole('button', { name: 'Siap', exact: true }).click();
    await lane(page, 'ready').locator(`[data-ticket="${first.id}:1"]`).waitFor();
    await roundOne.getByRole('button', { name: 'Selesai / Diambil' }).click();
    await page.getByText(`Pesanan #${first.number} selesai`).waitFor();
    await roundOne.waitFor({ state: 'detached' });
    await ticket(page, first, 2).waitFor();
    await page.waitForFunction(() => !document.querySelector('[data-ticket][aria-busy]'));
    assert.equal(
      sql(`SELECT o.status || ',' || group_concat(r.status, ',') FROM orders o
           JOIN order_rounds r ON r.order_id = o.id WHERE o.id = ${first.id} ORDER BY r.number;`),
      'new,completed,new',
    );
    await context.close();
  });

  it("shows the server's state when another device moved the round first", async () => {
    const { context, page } = await openKitchen({ width: 1280, height: 900 });
    await ticket(page, first, 2).waitFor();
    // Moved elsewhere without the kitchen hearing of it.
    sql(`UPDATE order_rounds SET status = 'ready' WHERE order_id = ${first.id} AND number = 2;`);
    await ticket(page, first, 2).getByRole('button', { name: 'Mulai' }).click();
    await page.getByText('Status pesanan sudah diubah dari perangkat lain.').waitFor();
    await lane(page, 'ready')
      .locator(`[data-ticket="${first.id}:2"]`)
      .waitFor({ timeout: LIVE_TIMEOUT });
    assert.equal(await lane(page, 'preparing').locator('[data-ticket]').count(), 0);
    await context.close();
  });

  let live; // the order placed while the kitchen watches

  it('rings and shows a new order from the register without reloading the page', async () => {
    const { context, page } = await openKitchen({ width: 1280, height: 900 }, { muted: true });
    // Switching sound on is the gesture that lets audio start; it plays the test chime.
    await page.getByRole('button', { name: 'Nyalakan suara notifikasi' }).click();
    await page.getByRole('button', { name: 'Matikan suara notifikasi' }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('bilumo.kitchen.sound')), 'on');
    await page.waitForFunction(() => window.__tones.length >= 4);
    assert.deepEqual(
      await clearTones(page).then((list) => list.map((t) => t.frequency)),
      [783.99, 1567.98, 1046.5, 2093],
    );

    live = await placeOrder({ type: 'takeaway', items: [line('teh', 2), line('mie')] });
    await ticket(page, live).waitFor({ timeout: LIVE_TIMEOUT });
    const alert = page
      .getByTestId('kitchen-alert')
      .filter({ hasText: `Pesanan baru #${live.number}` });
    await alert.getByText('Takeaway · 3 item').waitFor({ timeout: LIVE_TIMEOUT });
    await ticket(page, live).getByText('Baru masuk').waitFor();
    // The chime twice: two notes with their octaves, then again.
    await page.waitForFunction(() => window.__tones.length >= 8, null, { timeout: LIVE_TIMEOUT });
    assert.deepEqual(
      await tones(page),
      [783.99, 1567.98, 1046.5, 2093, 783.99, 1567.98, 1046.5, 2093],
    );
    assert.equal(await page.evaluate(() => window.__sameDocument), true);

    await clearTones(page);
    await addRound(live, [line('nasi')]);
    const more = page
      .getByTestId('kitchen-alert')
      .filter({ hasText: `Tambahan pesanan untuk #${live.number}` });
    await more.waitFor({ timeout: LIVE_TIMEOUT });
    await ticket(page, live, 2).getByText('Tambahan').first().waitFor({ timeout: LIVE_TIMEOUT });
    await page.waitForFunction(() => window.__tones.length >= 8, null, { timeout: LIVE_TIMEOUT });
    assert.equal(await page.evaluate(() => window.__sameDocument), true);

    await page.getByRole('button', { name: 'Matikan suara notifikasi' }).click();
    await page.getByRole('button', { name: 'Nyalakan suara notifikasi' }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('bilumo.kitchen.sound')), 'off');
    await context.close();
  });

  it('warns with a sound and an alert that stays when an order on screen is cancelled', async () => {
    const { context, page } = await openKitchen({ width: 1280, height: 900 }, { muted: true });
    await page.getByRole('button', { name: 'Nyalakan suara notifikasi' }).click();
    await page.waitForFunction(() => window.__tones.length >= 4);
    await clearTones(page);
    await ticket(page, live).waitFor();

    const answer = await send(register.page, 'POST', `/orders/${live.id}/cancellation`, {
      reason: 'Pelanggan pergi',
      expected_status: 'new',
    });
    assert.equal(answer.status, 200, answer.text);
    const alert = page.getByRole('alert').filter({
      hasText: `Pesanan #${live.number} dibatalkan: Pelanggan pergi`,
    });
    await alert.waitFor({ timeout: LIVE_TIMEOUT });
    await alert.getByText('Hentikan persiapan pesanan ini.').waitFor();
    await ticket(page, live).waitFor({ state: 'detached', timeout: LIVE_TIMEOUT });
    await page.waitForFunction(() => window.__tones.length >= 4, null, { timeout: LIVE_TIMEOUT });
    assert.deepEqual(
      await page.evaluate(() => window.__tones.map((tone) => `${tone.wave} ${tone.frequency}`)),
      ['triangle 523.25', 'triangle 1046.5', 'triangle 392', 'triangle 784'],
    );
    await alert.getByRole('button', { name: 'OK' }).click();
    await alert.waitFor({ state: 'detached' });
    await context.close();
  });

  it('drags a new ticket onto Preparing and refuses Ready', async () => {
    const dragged = await placeOrder({ items: [line('nasi')] });
    const { context, page } = await openKitchen({ width: 1280, height: 900 });
    const sent = statusRequests(page);
    const card = ticket(page, dragged);
    await card.waitFor();

    // Lanes stand side by side at the same height, so the card's own height lies in every lane.
    let from;
    const grab = async () => {
      await card.scrollIntoViewIfNeeded();
      const { x, y, width, height } = await card.locator('h3').boundingBox();
      from = { x: x + width / 2, y: y + height / 2 };
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(from.x + 12, from.y + 4, { steps: 3 });
    };
    const dropOn = async (status) => {
      const { x, width } = await lane(page, status).boundingBox();
      await page.mouse.move(x + width / 2, from.y, { steps: 8 });
      await page.mouse.up();
    };

    await grab();
    await page.waitForSelector('[data-testid="lane-ready"][data-drop="blocked"]');
    assert.equal(await lane(page, 'preparing').getAttribute('data-drop'), 'target');
    await dropOn('ready');
    await page.waitForSelector('[data-testid="lane-ready"]:not([data-drop])');
    assert.deepEqual(sent, [], 'a drop on a lane two steps away sends nothing');
    assert.equal(await lane(page, 'new').locator(`[data-ticket="${dragged.id}:1"]`).count(), 1);

    await grab();
    await lane(page, 'preparing').getByText('Lepas di sini').waitFor();
    await dropOn('preparing');
    await lane(page, 'preparing').locator(`[data-ticket="${dragged.id}:1"]`).waitFor();
    await page.waitForFunction(() => !document.querySelector('[data-ticket][aria-busy]'));
    assert.deepEqual(
      sent.map((request) => request.body),
      [{ to: 'preparing', expected_status: 'new', round: 1 }],
    );
    await context.close();
  });

  it('drags by touch after a long press, with a short buzz', async () => {
    const touched = await placeOrder({ items: [line('mie')] });
    const { context, page } = await openKitchen({ width: 1280, height: 900 });
    await page.evaluate(() => {
      window.__buzz = [];
      navigator.vibrate = (pattern) => window.__buzz.push(pattern) > 0;
    });
    const sent = statusRequests(page);
    const card = ticket(page, touched);
    await card.scrollIntoViewIfNeeded();
    const { x, y, width, height } = await card.locator('h3').boundingBox();
    const from = { x: x + width / 2, y: y + height / 2 };
    const cdp = await context.newCDPSession(page);
    const touch = (type, point) =>
      cdp.send('Input.dispatchTouchEvent', {
        type,
        touchPoints: point ? [{ x: Math.round(point.x), y: Math.round(point.y) }] : [],
      });
    await touch('touchStart', from);
    // The press turns into a drag by itself once held long enough.
    await page.waitForSelector('[data-testid="lane-preparing"][data-drop="target"]', {
      timeout: LIVE_TIMEOUT,
    });
    assert.deepEqual(await page.evaluate(() => window.__buzz), [12]);
    const { x: laneX, width: laneWidth } = await lane(page, 'preparing').boundingBox();
    for (let step = 1; step <= 8; step += 1)
      await touch('touchMove', {
        x: from.x + ((laneX + laneWidth / 2 - from.x) * step) / 8,
        y: from.y,
      });
    await touch('touchEnd');
    await lane(page, 'preparing').locator(`[data-ticket="${touched.id}:1"]`).waitFor();
    await page.waitForFunction(() => !document.querySelector('[data-ticket][aria-busy]'));
    assert.deepEqual(
      sent.map((request) => request.body),
      [{ to: 'preparing', expected_status: 'new', round: 1 }],
    );
    await context.close();
  });

  it('shows one grid on a phone, and Show brings a filtered-out ticket back', async () => {
    const { context, page } = await openKitchen({ width: 390, height: 844 });
    await page.locator('[data-filter="ready"]').click();
    assert.equal(await page.locator('[data-ticket]').count(), 1, 'only the ready ticket');
    // That tap was the gesture that lets the screen start its sound by itself.
    await page.getByRole('button', { name: 'Matikan suara notifikasi' }).waitFor();

    const arrived = await placeOrder({ type: 'dine_in', table_number: '3', items: [line('teh')] });
    const alert = page.getByTestId('kitchen-alert').filter({ hasText: `#${arrived.number}` });
    await alert.getByText('Dine-in · Meja 3 · 1 item').waitFor({ timeout: LIVE_TIMEOUT });
    await alert.getByRole('button', { name: 'Lihat' }).click();
    await alert.waitFor({ state: 'detached' });
    assert.equal(await page.locator('[data-filter="all"]').getAttribute('aria-checked'), 'true');
    const card = ticket(page, arrived);
    assert.equal(await card.getAttribute('data-pulsed'), '1');
    // Without lanes each ticket says where it stands.
    await card.getByText('Baru', { exact: true }).waitFor();
    await page.waitForFunction(
      (id) => {
        const box = document.getElementById(id)?.getBoundingClientRect();
        return box && box.top >= 0 && box.bottom <= window.innerHeight + 1;
      },
      `kitchen-ticket-${arrived.id}-1`,
      { timeout: LIVE_TIMEOUT },
    );
    await context.close();
  });

  it('looks right in both themes, both languages and both widths', async () => {
    for (const [language, width, theme] of [
      ['id', 1280, 'light'],
      ['id', 1280, 'dark'],
      ['en', 1280, 'dark'],
      ['en', 390, 'light'],
      ['id', 390, 'dark'],
    ]) {
      const { context, page } = await openKitchen({ width, height: width > 1000 ? 900 : 844 });
      await page.evaluate((value) => localStorage.setItem('bilumo.theme', value), theme);
      await page.reload();
      await page.getByTestId('kitchen').waitFor();
      assert.equal(
        await page.evaluate(() => document.documentElement.classList.contains('dark')),
        theme === 'dark',
      );
      if (language === 'en') {
        await page.getByTestId('kitchen').getByTestId('user-menu').click();
        await page.getByRole('menuitemradio', { name: 'English' }).click();
        await page.getByRole('radio', { name: /^All/ }).waitFor();
        if (width > 1000) await lane(page, 'ready').getByText('Ready').first().waitFor();
      }
      await page.screenshot({ path: join(shots, `kitchen-${language}-${width}-${theme}.png`) });
      if (language === 'en') {
        await page.getByTestId('kitchen').getByTestId('user-menu').click();
        await page.getByRole('menuitemradio', { name: 'Bahasa Indonesia' }).click();
        await page.getByRole('radio', { name: /^Semua/ }).waitFor();
      }
      await context.close();
    }
  });

  it('measures how soon a placed order shows as a ticket', async (t) => {
    const { context, page } = await openKitchen({ width: 1280, height: 900 });
    await page.evaluate(() => {
      window.__seen = {};
      window.__heard = {};
      document.addEventListener('inertia:live', (event) => {
        if (event.detail.event === 'OrderPlaced')
          window.__heard[event.detail.payload.order_id] = Date.now();
      });
      new MutationObserver(() => {
        for (const element of document.querySelectorAll('[data-ticket]')) {
          const id = element.dataset.ticket.split(':')[0];
          window.__seen[id] ??= Date.now();
        }
      }).observe(document.body, { childList: true, subtree: true });
    });
    const placedToVisible = [];
    const heardToVisible = [];
    for (let run = 0; run < 20; run += 1) {
      // One order at a time, each after the screen's reload allowance of a second has passed,
      // so every order is measured as a lone order arriving, not queued behind the previous one.
      if (run > 0)
        await page.waitForFunction(
          () => Date.now() - Math.max(...Object.values(window.__seen)) >= 1_000,
          null,
          { timeout: LIVE_TIMEOUT },
        );
      const start = Date.now();
      const order = await placeOrder({ items: [line('teh')] });
      await ticket(page, order).waitFor({ timeout: LIVE_TIMEOUT });
      const { seen, heard } = await page.evaluate(
        (id) => ({
          seen: window.__seen[id],
          heard: window.__heard[id],
        }),
        order.id,
      );
      placedToVisible.push(seen - start);
      heardToVisible.push(seen - heard);
    }
    const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    t.diagnostic(
      `ticket visible after placing: p50 ${median(placedToVisible)} ms; ` +
        `after the event arrived: p50 ${median(heardToVisible)} ms (20 orders)`,
    );
    await context.close();
  });
});
