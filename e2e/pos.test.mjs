// The register screen against the real server: placing, paying, rounds on open bills, a sold-out
// item in the cart, both languages at desktop and phone widths.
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
  quote,
  registerOwner,
  send,
  signIn,
  sql,
} from './support.mjs';

const shots = process.env.BILUMO_E2E_SHOTS ?? join(tmpdir(), 'bilumo-e2e-shots');
mkdirSync(shots, { recursive: true });

const desktop = { width: 1280, height: 820 };
const phone = { width: 390, height: 844 };

let browser;
let kopi;

let roti;

/** A modifier group with its options, linked to an item; returns the group id. */
function addGroup(itemId, name, min, max, options) {
  sql(
    `INSERT INTO modifier_groups (business_id, name, min_select, max_select, sort_order, created_at, updated_at)
     SELECT business_id, ${quote(name)}, ${min}, ${max}, 0, created_at, updated_at FROM items WHERE id = ${itemId};`,
  );
  const group = Number(sql('SELECT max(id) FROM modifier_groups;'));
  options.forEach(([option, delta], index) =>
    sql(
      `INSERT INTO modifier_options (modifier_group_id, name, price_delta, sort_order)
       VALUES (${group}, ${quote(option)}, ${delta}, ${index});`,
    ),
  );
  sql(
    `INSERT INTO item_modifier_group (item_id, modifier_group_id, sort_order)
     VALUES (${itemId}, ${group}, (SELECT count(*) FROM item_modifier_group WHERE item_id = ${itemId}));`,
  );
  return group;
}

async function openPos(viewport = desktop) {
  const { context, page } = await newPage(browser, viewport);
  await signIn(page, owner.email);
  await page.waitForURL(/\/pos$/);
  await page.locator('[data-testid="menu-search"]').waitFor();
  return { context, page };
}

const tile = (page, name) => page.locator(`[data-testid="menu-tile"][data-item="${name}"]`);
const toast = (page, text) =>
  page.locator('[role="alert"], [role="status"]').filter({ hasText: text });

before(async () => {
  browser = await launchBrowser();
  const { context, page } = await newPage(browser, desktop);
  await registerOwner(page);
  await context.close();
  // Service charge 5 % and tax 10 %, so every total below carries both charges.
  sql(
    `UPDATE outlets SET service_charge_enabled = 1, service_charge_rate_bps = 500,
       tax_enabled = 1, tax_rate_bps = 1000, tax_name = 'PB1', kitchen_enabled = 1;`,
  );
  kopi = addItem('Kopi Susu', 18000, { category: 'Kopi', color: 'amber' });
  sql(
    `INSERT INTO item_variants (item_id, name, price, sort_order)
     VALUES (${kopi}, 'Regular', 18000, 0), (${kopi}, 'Large', 24000, 1);`,
  );
  addGroup(kopi, 'Gula', 1, 1, [
    ['Normal', 0],
    ['Sedikit', 0],
  ]);
  addGroup(kopi, 'Tambahan', 0, 2, [
    ['Oat milk', 6000],
    ['Extra shot', 5000],
  ]);
  addItem('Es Teh', 8000, { category: 'Minuman', color: 'teal' });
  roti = addItem('Roti Bakar', 20000, { category: 'Camilan', color: 'orange' });
});

after(async () => {
  await browser?.close();
});

describe('register', { concurrency: false }, () => {
  it('takes a dine-in order with a variant, options and a percent discount, paid in cash', async () => {
    const { context, page } = await openPos();
    // The grid is grouped by category, with a chip per category.
    await tile(page, 'Kopi Susu').click();
    const dialog = page.locator('[data-testid="item-dialog"]');
    await dialog.waitFor();
    await dialog.getByRole('radio', { name: /Large/ }).click();
    await dialog.getByRole('checkbox', { name: /Oat milk/ }).click();
    await page.locator('[data-testid="item-note"]').fill('  tanpa es  ');
    await page.screenshot({ path: join(shots, 'pos-item-dialog-1280-id.png') });
    await page.locator('[data-testid="item-submit"]', { hasText: 'Tambah · Rp 30.000' }).click();
    await tile(page, 'Es Teh').click();
    await page.locator('[data-testid="tile-quantity"]').first().waitFor();

    await page.getByRole('radio', { name: 'Dine-in' }).click();
    await page.locator('[data-testid="table-number"]').fill('7');
    await page.locator('[data-testid="discount-button"]').click();
    await page.locator('[data-testid="discount-percent"]').fill('10');
    await page.locator('[data-testid="discount-preview"]', { hasText: 'Rp 3.800' }).waitFor();
    await page.locator('[data-testid="discount-apply"]').click();

    // 38,000 less 10 % = 34,200; service 1,710; tax 10 % of 35,910 = 3,591.
    await page.locator('[data-testid="totals-total"]', { hasText: 'Rp 39.501' }).waitFor();
    // The cart is kept in the tab's session storage: a reload loses nothing.
    const stored = await page.evaluate(() => JSON.parse(sessionStorage.getItem('bilumo.cart')));
    assert.equal(stored.version, 0);
    assert.equal(stored.state.lines.length, 2);
    await page.reload();
    await page.locator('[data-testid="totals-total"]', { hasText: 'Rp 39.501' }).waitFor();
    assert.equal(await page.locator('[data-testid="table-number"]').inputValue(), '7');
    await page.screenshot({ path: join(shots, 'pos-cart-1280-id.png') });

    const bytes = { total: 0 };
    const count = async (response) => {
      if (!/\/(orders|pos)\b/.test(response.url())) return;
      bytes.total += (await response.body().catch(() => Buffer.alloc(0))).length;
    };
    await page.locator('[data-testid="charge"]', { hasText: 'Tagih Rp 39.501' }).click();
    await page.locator('[data-testid="payment-due"]', { hasText: 'Rp 39.501' }).waitFor();
    await page.locator('[data-testid="cash-received"]').fill('50000');
    await page.locator('[data-testid="cash-difference"]', { hasText: 'Rp 10.499' }).waitFor();
    await page.screenshot({ path: join(shots, 'pos-payment-1280-id.png') });

    page.on('response', count);
    const pressed = Date.now();
    await page.locator('[data-testid="payment-confirm"]').click();
    await page
      .locator('[data-testid="success-title"]', { hasText: /Pesanan #\d+ dibuat/ })
      .waitFor();
    const elapsed = Date.now() - pressed;
    page.off('response', count);
    console.log(
      `pos: charge to success dialog ${elapsed} ms; ${bytes.total} bytes for the placing`,
    );
    await page.locator('[data-testid="success-change"]', { hasText: 'Rp 10.499' }).waitFor();
    await page.locator('[data-testid="success-payment"]', { hasText: 'Lunas · Tunai' }).waitFor();
    // The receipt of the new order is one step away.
    await page.getByRole('button', { name: 'Lihat struk' }).waitFor();
    await page.screenshot({ path: join(shots, 'pos-success-1280-id.png') });

    const order = sql(
      `SELECT o.type, o.table_number, o.total, o.discount_amount, p.amount_received, p.change_amount,
              (SELECT group_concat(note) FROM order_items WHERE order_id = o.id)
       FROM orders o JOIN payments p ON p.order_id = o.id ORDER BY o.id DESC LIMIT 1;`,
    );
    assert.equal(order, 'dine_in|7|39501|3800|50000|10499|tanpa es');

    // The cart was reset for the next guest.
    await page.locator('[data-testid="new-order"]').click();
    await page.locator('[data-testid="cart-lines"]').waitFor({ state: 'detached' });
    await context.close();
  });

  it('saves an order for later, adds a round from the open bills and pays it with QRIS', async () => {
    const { context, page } = await openPos();
    await tile(page, 'Es Teh').click();
    await tile(page, 'Es Teh').click();
    await page.getByRole('radio', { name: 'Dine-in' }).click();
    await page.locator('[data-testid="table-number"]').fill('3');
    // 16,000 + 800 service + 1,680 tax.
    await page.locator('[data-testid="totals-total"]', { hasText: 'Rp 18.480' }).waitFor();
    await page.locator('[data-testid="pay-later"]').click();
    await toast(page, /Pesanan #\d+ dikirim ke dapur · belum dibayar/).waitFor();
    const billId = Number(sql('SELECT max(id) FROM orders;'));
    const number = sql(`SELECT number FROM orders WHERE id = ${billId};`);

    await page.locator('[data-testid="open-bills-button"]').click();
    const bill = page.locator(`[data-testid="open-bill"][data-number="${number}"]`);
    await bill.getByRole('button', { name: 'Tambah item' }).click();
    await page
      .locator('[data-testid="panel-title"]', { hasText: `Tambah ke #${number}` })
      .waitFor();
    // Cancelling with nothing added goes straight back to a new order.
    await page.getByRole('button', { name: 'Batal' }).click();
    await page.locator('[data-testid="panel-title"]', { hasText: 'Pesanan saat ini' }).waitFor();
    // The orders screen sends the cashier here with the bill in the address.
    await page.goto(`/pos?tambah=${billId}`);
    await page
      .locator('[data-testid="panel-title"]', { hasText: `Tambah ke #${number}` })
      .waitFor();
    await page.waitForURL(/\/pos$/);
    await page.locator('[data-testid="bill-card"]').waitFor();
    await page.getByRole('button', { name: 'Batal' }).click();

    // The same table orders more: the register offers its open bill and keeps the cart.
    await page.getByRole('radio', { name: 'Dine-in' }).click();
    await page.locator('[data-testid="table-number"]').fill(' 3 ');
    await tile(page, 'Roti Bakar').click();
    const offer = page.locator('[data-testid="table-offer"]');
    await offer.getByText(`Meja 3 masih punya tagihan terbuka (#${number} · Rp 18.480).`).waitFor();
    await offer.getByRole('button', { name: `Tambah ke #${number}` }).click();
    await page
      .locator('[data-testid="panel-title"]', { hasText: `Tambah ke #${number}` })
      .waitFor();
    await page.locator('[data-testid="bill-card"]', { hasText: 'Meja 3' }).waitFor();
    // 36,000 + 1,800 service + 3,780 tax.
    await page.locator('[data-testid="round-new-total"]', { hasText: 'Rp 41.580' }).waitFor();
    await page.screenshot({ path: join(shots, 'pos-add-to-bill-1280-id.png') });
    await page.locator('[data-testid="send-round"]', { hasText: 'Kirim ke dapur' }).click();
    await page
      .locator('[data-testid="round-title"]', { hasText: 'Tambahan 1 dikirim ke dapur' })
      .waitFor();

    await page.locator('[data-testid="round-pay"]', { hasText: 'Bayar Rp 41.580' }).click();
    await page.getByRole('radio', { name: 'QRIS' }).click();
    await page.getByLabel('Kode transaksi').fill(' QR-123 ');
    await page.locator('[data-testid="payment-confirm"]').click();
    await page
      .locator('[data-testid="success-title"]', { hasText: `Tagihan #${number} lunas` })
      .waitFor();
    await page.locator('[data-testid="success-payment"]', { hasText: 'Lunas · QRIS' }).waitFor();
    assert.equal(
      sql(
        `SELECT o.payment_status, o.total, p.method, p.reference FROM orders o
         JOIN payments p ON p.order_id = o.id WHERE o.id = ${billId};`,
      ),
      'paid|41580|qris|QR-123',
    );
    await page.locator('[data-testid="new-order"]').click();
    await page
      .locator('[data-testid="open-bills-button"]', { hasText: /Tagihan terbuka\s*0/ })
      .waitFor();

    // A paid bill named in the address leaves an ordinary cart and says why.
    await page.goto(`/pos?tambah=${billId}`);
    await toast(page, 'Tagihan ini sudah dibayar, dibatalkan, atau milik outlet lain.').waitFor();
    await page.waitForURL(/\/pos$/);
    await page.locator('[data-testid="panel-title"]', { hasText: 'Pesanan saat ini' }).waitFor();
    await context.close();
  });

  it('blocks charging for an item that was sold out meanwhile, until it is removed', async () => {
    const { context, page } = await openPos();
    await tile(page, 'Roti Bakar').click();
    await tile(page, 'Es Teh').click();
    // Another terminal of the outlet marks the item sold out.
    const other = await context.newPage();
    await other.goto('/pos');
    const marked = await send(other, 'POST', `/menu/items/${roti}/sold-out`, {});
    assert.ok(marked.status < 400, marked.text);
    await other.close();

    await page.locator('[data-testid="charge"]').click();
    await page.getByRole('button', { name: /Uang pas/ }).click();
    await page.locator('[data-testid="payment-confirm"]').click();
    await toast(page, 'Roti Bakar sedang habis.').waitFor();
    // The menu was reloaded: the line is marked and charging waits for its removal.
    const line = page.locator('[data-testid="cart-line"][data-problem="soldOut"]');
    await line.waitFor();
    await page.locator('[data-testid="cart-blocked"]').waitFor();
    assert.equal(await page.locator('[data-testid="charge"]').isDisabled(), true);
    assert.equal(await tile(page, 'Roti Bakar').isDisabled(), true);
    await page.screenshot({ path: join(shots, 'pos-sold-out-1280-id.png') });
    await line.locator('[data-testid="line-remove"]').click();
    await page.locator('[data-testid="charge"]', { hasText: 'Tagih Rp 9.240' }).waitFor();
    assert.equal(await page.locator('[data-testid="charge"]').isDisabled(), false);
    sql(`DELETE FROM sold_out_items WHERE item_id = ${roti};`);
    await context.close();
  });

  it('opens with an empty cart when the tab holds a cart it cannot read', async () => {
    const { context, page } = await openPos();
    // A cart written by an older screen that kept menu records in its lines.
    await page.evaluate(() =>
      sessionStorage.setItem(
        'bilumo.cart',
        JSON.stringify({
          state: { outletId: 1, lines: [{ key: '1-1', item: { id: 1, modifier_groups: [] } }] },
          version: 0,
        }),
      ),
    );
    const failures = [];
    page.on('pageerror', (error) => failures.push(error.message));
    await page.reload();
    await page.locator('[data-testid="menu-search"]').waitFor();
    await tile(page, 'Es Teh').click();
    await page.locator('[data-testid="cart-line"]').waitFor();
    assert.equal(await page.locator('[data-testid="cart-line"]').count(), 1);
    assert.deepEqual(failures, []);
    await context.close();
  });

  it('works on a phone through the order sheet, in English', async () => {
    const indonesian = await openPos(phone);
    await tile(indonesian.page, 'Es Teh').click();
    await indonesian.page.locator('[data-testid="view-order"]', { hasText: '1 item' }).click();
    await indonesian.page
      .locator('[data-testid="pay-later"]', { hasText: 'Bayar nanti' })
      .waitFor();
    await indonesian.page.screenshot({ path: join(shots, 'pos-sheet-390-id.png') });
    await indonesian.context.close();

    sql(`UPDATE users SET locale = 'en' WHERE email = ${quote(owner.email)};`);
    try {
      const { context, page } = await openPos(phone);
      await page.getByRole('heading', { name: 'Register' }).waitFor();
      await page.screenshot({ path: join(shots, 'pos-menu-390-en.png') });
      await tile(page, 'Kopi Susu').click();
      await page.locator('[data-testid="item-dialog"]').waitFor();
      await page.screenshot({ path: join(shots, 'pos-item-dialog-390-en.png') });
      await page.locator('[data-testid="item-submit"]', { hasText: 'Add · Rp 18.000' }).click();
      await page.locator('[data-testid="view-order"]', { hasText: '1 item' }).click();
      // A marketplace source turns a takeaway order into a delivery.
      await page.locator('[data-testid="source-button"]').click();
      await page
        .locator('[data-testid="source-dialog"]')
        .getByRole('radio', { name: /GoFood/ })
        .click();
      await page.getByRole('radio', { name: 'Delivery', checked: true }).waitFor();
      await page.locator('[data-testid="delivery-button"]').click();
      await page
        .getByText('From the GoFood app, to match when the driver collects the order.')
        .waitFor();
      await page.getByLabel('Plate number').fill('b1234xyz');
      await page.locator('[data-testid="delivery-save"]').click();
      await page.locator('[data-testid="delivery-button"]', { hasText: 'B 1234 XYZ' }).waitFor();
      await page.screenshot({ path: join(shots, 'pos-sheet-390-en.png') });
      await page.locator('[data-testid="pay-later"]').click();
      await toast(page, /Order #\d+ sent to the kitchen · unpaid/).waitFor();
      assert.equal(
        sql('SELECT type, source_code, driver_plate FROM orders ORDER BY id DESC LIMIT 1;'),
        'delivery|gofood|B 1234 XYZ',
      );
      await context.close();

      const wide = await openPos(desktop);
      await wide.page.locator('[data-testid="open-bills-button"]').click();
      await wide.page.getByRole('heading', { name: 'Open bills' }).waitFor();
      await wide.page.screenshot({ path: join(shots, 'pos-open-bills-1280-en.png') });
      await wide.context.close();
    } finally {
      sql(`UPDATE users SET locale = 'id' WHERE email = ${quote(owner.email)};`);
    }
  });

  it('measures the grid with a 300-item menu against an empty one', async () => {
    // Timings are printed for the note, never asserted.
    const timeToGrid = async (ready) => {
      const { context, page } = await newPage(browser, desktop);
      await signIn(page, owner.email);
      await page.waitForURL(/\/pos$/);
      // performance.now() counts from the navigation start of the page it runs in.
      await page.goto('/pos');
      await page.locator(ready).first().waitFor();
      const ms = await page.evaluate(() => performance.now());
      await context.close();
      return { ms };
    };
    sql('UPDATE items SET is_active = 0;');
    const empty = await timeToGrid('text=Belum ada menu');
    sql(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
       INSERT INTO items (business_id, category_id, name, description, price, sort_order, created_at, updated_at)
       SELECT c.business_id, c.id, 'Menu ' || i, 'Deskripsi menu nomor ' || i, 10000 + i * 100, i,
              c.created_at, c.updated_at
       FROM n, (SELECT * FROM categories ORDER BY id LIMIT 1) c;`,
    );
    const full = await timeToGrid('[data-testid="menu-tile"]');
    console.log(
      `pos: grid interactive after ${Math.round(full.ms)} ms with 300 items, ${Math.round(empty.ms)} ms empty (ratio ${(full.ms / empty.ms).toFixed(2)})`,
    );
    // Placing an order on that register moves the bills and the flash, never the menu again.
    const { context, page } = await openPos();
    const wholePage = await page.evaluate(async () => {
      const answer = await fetch('/pos', {
        headers: { 'X-Inertia': 'true', 'X-Inertia-Version': window.history.state?.page?.version },
      });
      return (await answer.text()).length;
    });
    await tile(page, 'Menu 1').click();
    let bytes = 0;
    page.on('response', async (response) => {
      if (/\/(orders|pos)\b/.test(response.url()))
        bytes += (await response.body().catch(() => Buffer.alloc(0))).length;
    });
    await page.locator('[data-testid="pay-later"]').click();
    await toast(page, /Pesanan #\d+ dikirim ke dapur · belum dibayar/).waitFor();
    console.log(
      `pos: ${bytes} bytes per placed order with 300 items; the whole page is ${wholePage}`,
    );
    assert.ok(bytes < 20_000, `the placing reloaded more than the bills: ${bytes} bytes`);
    await context.close();
    sql(`DELETE FROM items WHERE name LIKE 'Menu %';`);
    sql(`UPDATE items SET is_active = 1;`);
  });
});
