// The orders screen against the real server: finding, moving, cancelling and live refresh.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  addItem,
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

let browser;
let setup;
const items = {};
const orderIds = {};

const withTax = (subtotal) => subtotal + Math.floor((subtotal * 1000 + 5000) / 10000);

/** Places an order through the register's own request and returns the new order's id. */
async function placeOrder(page, { lines, payment = null, ...fields }) {
  const subtotal = lines.reduce((sum, [item, quantity]) => sum + item.price * quantity, 0);
  const total = withTax(subtotal);
  const answer = await send(page, 'POST', '/orders', {
    type: 'takeaway',
    table_number: '',
    source_id: sourceId('walk_in'),
    customer_name: '',
    customer_whatsapp: null,
    delivery: { ref: '', driver_name: '', driver_plate: '' },
    items: lines.map(([item, quantity]) => ({
      item_id: item.id,
      variant_id: null,
      modifier_option_ids: [],
      quantity,
      note: '',
    })),
    discount: null,
    expected_total: total,
    payment: payment && { amount: total, amount_received: null, reference: '', ...payment },
    ...fields,
  });
  assert.equal(answer.status, 200, answer.text);
  assert.deepEqual(answer.json?.props?.errors ?? {}, {}, answer.text);
  return Number(sql('SELECT max(id) FROM orders;'));
}

const row = (page, number) => page.locator(`[data-testid="order-row"][data-order="${number}"]`);
const details = (page, number) =>
  page.locator(`[data-testid="order-details"][data-order="${number}"]`);

async function openOrder(page, number) {
  await row(page, number).locator('button').first().click();
  await details(page, number).waitFor();
}

async function waitForRows(page, expected) {
  await page.waitForFunction(
    (numbers) =>
      JSON.stringify(
        [...document.querySelectorAll('[data-testid="order-row"]')].map((node) =>
          Number(node.dataset.order),
        ),
      ) === JSON.stringify(numbers),
    expected,
  );
}

before(async () => {
  browser = await launchBrowser();
  setup = await newPage(browser);
  await registerOwner(setup.page);
  // A kitchen, so orders start as new; a tax, so the totals have more than one row; and numbers
  // from 40, so the day reaches order 42 without placing forty orders.
  sql('UPDATE outlets SET kitchen_enabled = 1, tax_enabled = 1, first_order_number = 40;');
  items.tea = { id: addItem('Es Teh', 8_000), price: 8_000 };
  items.rice = { id: addItem('Nasi Goreng', 25_000, { category: 'Makanan' }), price: 25_000 };
  items.toast = { id: addItem('Roti Bakar', 15_000, { category: 'Makanan' }), price: 15_000 };

  orderIds[40] = await placeOrder(setup.page, {
    customer_name: 'Budi Santoso',
    lines: [[items.tea, 1]],
  });
  orderIds[41] = await placeOrder(setup.page, {
    type: 'delivery',
    source_id: sourceId('gofood'),
    delivery: { ref: 'GF-778899', driver_name: 'Agus', driver_plate: 'd 4821 xyz' },
    lines: [
      [items.tea, 2],
      [items.rice, 1],
      [items.toast, 1],
    ],
    payment: { method: 'cash' },
  });
  orderIds[42] = await placeOrder(setup.page, {
    type: 'dine_in',
    table_number: '7',
    lines: [
      [items.rice, 2],
      [items.tea, 1],
    ],
  });
});

after(async () => {
  await setup?.context.close();
  await browser?.close();
});

describe('orders screen', { concurrency: false }, () => {
  it('finds order 42 by "#42" and "42", counts the chips and treats an unknown filter as All', async () => {
    const { context, page } = await newPage(browser);
    await signIn(page, owner.email);
    await page.waitForURL('**/pos');
    await page.goto('/orders?filter=weird');
    await hasTitle(page, 'Pesanan · Bilumo');
    await waitForRows(page, [42, 41, 40]);
    assert.equal(
      await page.getByRole('button', { name: /^Semua/ }).getAttribute('aria-pressed'),
      'true',
    );
    assert.equal(await page.getByTestId('count-unpaid').textContent(), '2');
    assert.equal(await page.getByTestId('count-active').textContent(), '3');

    // The row: type and table, source badge, delivery code, the first two items and the rest.
    const delivery = row(page, 41);
    await delivery.getByText('GoFood').waitFor();
    await delivery.getByText('GF-778899').waitFor();
    await delivery.getByText('2× Es Teh, 1× Nasi Goreng +1 lainnya').waitFor();
    await row(page, 42).getByText('Dine-in · Meja 7').waitFor();

    const search = page.getByLabel('Cari pesanan');
    for (const [query, expected] of [
      ['#42', [42]],
      ['42', [42]],
      ['budi', [40]],
      ['7', [42]],
      ['gf-77', [41]],
      // delivery codes are searched from three characters on
      ['gf', []],
    ]) {
      await search.fill(query);
      await waitForRows(page, expected);
    }
    await page.getByText('Tidak ada pesanan yang cocok').waitFor();
    assert.equal(await page.getByTestId('count-all').textContent(), '0');
    await page.getByRole('button', { name: 'Hapus filter' }).click();
    await waitForRows(page, [42, 41, 40]);

    // The chip rewrites the address in place; a reload keeps the filter.
    await page.getByRole('button', { name: /^Belum dibayar/ }).click();
    await page.waitForURL(/\/orders\?filter=unpaid$/);
    await waitForRows(page, [42, 40]);
    await page.reload();
    await waitForRows(page, [42, 40]);
    await page.getByRole('button', { name: /^Semua/ }).click();
    await page.waitForURL(/\/orders$/);
    await waitForRows(page, [42, 41, 40]);
    await context.close();
  });

  it('moves an order through its statuses from the details and marks a ready one done from the list', async () => {
    const { context, page } = await newPage(browser);
    await signIn(page, owner.email);
    await page.waitForURL('**/pos');
    await page.goto('/orders');
    await openOrder(page, 42);
    const panel = details(page, 42);
    await panel.getByText('PB1 (10%)').waitFor();
    await panel.getByText('Rp 63.800').waitFor();
    assert.equal(await panel.getByText('Batalkan pesanan').count(), 1);

    const step = page.getByTestId('step-button');
    for (const [label, toast] of [
      ['Mulai siapkan', 'Pesanan #42: Disiapkan'],
      ['Tandai siap', 'Pesanan #42: Siap'],
      ['Selesaikan', 'Pesanan #42: Selesai'],
    ]) {
      await step.getByText(label).waitFor();
      await step.click();
      await page.getByText(toast).waitFor();
    }
    assert.equal(await step.count(), 0, 'nothing follows completed');
    await panel
      .getByText('Pesanan ini sudah selesai tetapi belum dibayar.', { exact: false })
      .waitFor();
    // With a kitchen, a served order can no longer be cancelled.
    assert.equal(await panel.getByText('Batalkan pesanan').count(), 0);
    await row(page, 42).getByText('Selesai, belum dibayar').waitFor();
    await panel.getByText('Status diubah ke Siap').waitFor();

    // Collecting the payment afterwards settles the outstanding amount.
    await panel.getByRole('button', { name: 'Terima pembayaran' }).click();
    const payment = page.getByTestId('payment-dialog');
    assert.equal(await payment.getByTestId('payment-due').textContent(), 'Rp 63.800');
    await payment.getByRole('button', { name: /Uang pas/ }).click();
    await page.getByTestId('payment-confirm').click();
    await page.getByText('Pembayaran dicatat').waitFor();
    await payment.waitFor({ state: 'detached' });
    await page.getByTestId('details-badges').getByText('Lunas').waitFor();
    assert.equal(await page.getByTestId('unpaid-notice').count(), 0);
    await panel.getByText('Pembayaran diterima').waitFor();
    assert.equal(await panel.getByRole('button', { name: 'Terima pembayaran' }).count(), 0);

    // Order 40 made ready elsewhere; the list's round button completes it.
    for (const [to, expected] of [
      ['preparing', 'new'],
      ['ready', 'preparing'],
    ]) {
      const moved = await send(page, 'PUT', `/orders/${orderIds[40]}/status`, {
        to,
        expected_status: expected,
        round: null,
      });
      assert.equal(moved.status, 200, moved.text);
    }
    const done = page.getByRole('button', { name: 'Tandai pesanan #40 selesai' });
    await done.click();
    await done.waitFor({ state: 'detached' });
    assert.equal(sql(`SELECT status FROM orders WHERE id = ${orderIds[40]};`), 'completed');
    await context.close();
  });

  it('corrects customer and delivery details, and a refused move shows its error and the order as it is', async () => {
    const { context, page } = await newPage(browser);
    await signIn(page, owner.email);
    await page.waitForURL('**/pos');
    await page.goto('/orders');

    await openOrder(page, 41);
    await page.getByTestId('edit-delivery').click();
    const delivery = page.getByRole('dialog', { name: 'Detail pengantaran' });
    await delivery.getByLabel('Nama driver').fill('  Agus   Salim ');
    await delivery.getByLabel('Nomor polisi').fill('b1234xyz');
    assert.equal(await delivery.getByLabel('Nomor polisi').inputValue(), 'B1234XYZ');
    await delivery.getByRole('button', { name: 'Simpan' }).click();
    await page.getByText('Data pengantaran disimpan.').waitFor();
    await details(page, 41).getByText('Agus Salim · B 1234 XYZ').waitFor();

    await openOrder(page, 42);
    await page.getByTestId('edit-customer').click();
    const customer = page.getByRole('dialog', { name: 'Pelanggan' });
    const phone = customer.getByLabel('Nomor WhatsApp');
    await phone.fill('12345');
    await customer.getByLabel('Nama').focus();
    await customer.getByText('Nomor WhatsApp tidak valid.').waitFor();
    assert.equal(await customer.getByRole('button', { name: 'Simpan' }).isDisabled(), true);
    await phone.fill('0812 3456 7890');
    await customer.getByLabel('Nama').fill('Pak Joko');
    await customer.getByRole('button', { name: 'Simpan' }).click();
    await page.getByText('Data pelanggan disimpan.').waitFor();
    await details(page, 42).getByText('+62 812-3456-7890').waitFor();
    await details(page, 42).getByText('Pak Joko').waitFor();

    // Moved behind the screen's back (no announcement): the server refuses the stale move and
    // its answer shows the order as it now is.
    orderIds[43] = await placeOrder(page, { lines: [[items.toast, 1]] });
    await page.reload();
    await openOrder(page, 43);
    await page.getByTestId('step-button').getByText('Mulai siapkan').waitFor();
    sql(`UPDATE order_rounds SET status = 'preparing' WHERE order_id = ${orderIds[43]};
         UPDATE orders SET status = 'preparing' WHERE id = ${orderIds[43]};`);
    await page.getByTestId('step-button').click();
    await page.getByText('Status pesanan sudah diubah dari perangkat lain.').waitFor();
    await page.getByTestId('step-button').getByText('Tandai siap').waitFor();

    // A lost connection: the move fails with the shell's notice and can simply be tried again.
    const lost = (route) => route.abort('internetdisconnected');
    await page.route('**/orders/*/status', lost);
    await page.getByTestId('step-button').click();
    await page
      .getByText('Tidak dapat terhubung ke Bilumo. Periksa koneksi, lalu coba lagi.')
      .waitFor();
    await page.waitForFunction(
      () => !document.querySelector('[data-testid="step-button"]')?.hasAttribute('disabled'),
    );
    await page.unroute('**/orders/*/status', lost);
    await page.getByTestId('step-button').click();
    await page.getByText('Pesanan #43: Siap').waitFor();
    await context.close();
  });

  it('cancels a paid order with a reason on a phone and shows Cancelled, Refunded and the refund', async () => {
    const { context, page } = await newPage(browser, { width: 390, height: 844 });
    await signIn(page, owner.email);
    await page.waitForURL('**/pos');
    await page.goto('/orders');
    // The search hint must be readable in full on a phone, not cut off mid-word.
    const search = page.getByPlaceholder('Nomor, nama, meja, kode pesanan');
    const overflow = await search.evaluate((input) => {
      const style = getComputedStyle(input);
      const context = document.createElement('canvas').getContext('2d');
      context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const room =
        input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      return context.measureText(input.placeholder).width - room;
    });
    assert.ok(overflow <= 0, `placeholder fits at 390 px (${overflow} px too wide)`);
    await openOrder(page, 41);
    const dialog = page.getByRole('dialog');
    await dialog.getByTestId('details-title').getByText('Pesanan #41').waitFor();
    await dialog.getByText('Agus Salim · B 1234 XYZ').waitFor();

    // A kitchen without a screen gets its tickets from this device's checker printer.
    sql('UPDATE outlets SET checker_enabled = 1;');
    await page.reload();
    await dialog.getByRole('button', { name: 'Cetak ulang checker' }).waitFor();
    await dialog.getByRole('button', { name: 'Cetak struk' }).waitFor();

    await page.getByTestId('cancel-order').click();
    const confirm = page.getByRole('dialog', { name: 'Batalkan pesanan #41?' });
    await confirm.getByText('Pesanan akan hilang dari layar dapur.', { exact: false }).waitFor();
    await confirm
      .getByText(
        'Pesanan ini sudah dibayar Rp 61.600. Kembalikan uangnya ke pelanggan setelah membatalkan.',
      )
      .waitFor();
    await confirm.getByRole('button', { name: 'Ya, batalkan' }).click();
    await confirm.getByText('Alasan wajib diisi.').waitFor();
    await confirm.getByRole('button', { name: 'Pelanggan membatalkan' }).click();
    assert.equal(
      await confirm.getByLabel('Alasan pembatalan').inputValue(),
      'Pelanggan membatalkan',
    );
    await confirm.getByRole('button', { name: 'Ya, batalkan' }).click();
    await page.getByText('Pesanan #41 dibatalkan.').waitFor();
    await confirm.waitFor({ state: 'detached' });
    // No Bluetooth printer here: the cancellation ticket reports that it did not print.
    await page.getByText(/^Checker #41 (tidak|belum) tercetak/).waitFor();
    assert.equal(await dialog.getByRole('button', { name: 'Cetak ulang checker' }).count(), 0);
    assert.equal(await dialog.getByRole('button', { name: 'Cetak struk' }).count(), 0);

    const badges = page.getByTestId('details-badges');
    await badges.getByText('Dibatalkan').waitFor();
    await badges.getByText('Dikembalikan').waitFor();
    await page
      .getByTestId('refund-line')
      .getByText('Pembayaran Rp 61.600 dicatat sebagai dikembalikan ke pelanggan.')
      .waitFor();
    await page.getByText('Alasan: Pelanggan membatalkan').waitFor();
    assert.equal(await page.getByTestId('order-actions').count(), 0, 'nothing left to do');
    assert.equal(sql(`SELECT status FROM payments WHERE order_id = ${orderIds[41]};`), 'refunded');

    // Closing the sheet goes back to the list, where the row carries both badges too.
    await page.keyboard.press('Escape');
    await page.waitForURL(/\/orders\?date=/);
    await row(page, 41).getByText('Dikembalikan').waitFor();
    await context.close();
  });

  it('keeps a toast off the controls of an open sheet on a phone', async () => {
    const { context, page } = await newPage(browser, { width: 390, height: 844 });
    await signIn(page, owner.email);
    await page.waitForURL('**/pos');
    await page.goto('/orders');
    await openOrder(page, 42);
    await page.getByTestId('edit-customer').click();
    const customer = page.getByRole('dialog', { name: 'Pelanggan' });
    await customer.getByLabel('Nomor WhatsApp').waitFor();

    // The Wi-Fi drops as the worker saves: the error toast must leave the form usable.
    const lost = (route) => route.abort('internetdisconnected');
    await page.route('**/orders/*/customer', lost);
    await customer.getByRole('button', { name: 'Simpan' }).click();
    await page
      .getByRole('alert')
      .getByText('Tidak dapat terhubung ke Bilumo. Periksa koneksi, lalu coba lagi.')
      .waitFor();
    const covered = await page.evaluate(() => {
      const visible = (element) => element.getClientRects().length > 0;
      const toasts = [...document.querySelectorAll('[data-testid="toasts"] > *')].filter(visible);
      const sheet = [...document.querySelectorAll('[role="dialog"]')].at(-1);
      const controls = [
        ...sheet.querySelectorAll('button, input, textarea, select, a[href]'),
      ].filter(visible);
      const overlaps = (a, b) =>
        a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      return controls
        .filter((control) =>
          toasts.some((toast) =>
            overlaps(toast.getBoundingClientRect(), control.getBoundingClientRect()),
          ),
        )
        .map((control) => control.outerHTML.slice(0, 80));
    });
    assert.deepEqual(covered, [], 'controls under a toast');
    await page.unroute('**/orders/*/customer', lost);
    await customer.getByRole('button', { name: 'Batal' }).click();
    await customer.waitFor({ state: 'detached' });
    await context.close();
  });

  it('refreshes the open details when another device changes the order', async () => {
    const watcher = await newPage(browser);
    await signIn(watcher.page, owner.email);
    await watcher.page.waitForURL('**/pos');
    await watcher.page.goto(`/orders/${orderIds[40]}`);
    const panel = details(watcher.page, 40);
    await panel.getByText('Budi Santoso').waitFor();

    const other = await newPage(browser);
    await signIn(other.page, owner.email);
    await other.page.waitForURL('**/pos');
    const saved = await send(other.page, 'PUT', `/orders/${orderIds[40]}/customer`, {
      name: 'Rina Wati',
      whatsapp: '0812-3456-7890',
    });
    assert.equal(saved.status, 200, saved.text);

    await panel.getByText('Rina Wati').waitFor({ timeout: 30_000 });
    await panel.getByText('+62 812-3456-7890').waitFor();
    await row(watcher.page, 40).getByText('Rina Wati').waitFor({ timeout: 30_000 });
    await other.context.close();
    await watcher.context.close();
  });

  it('steps through the days in English, down to the empty states', async () => {
    const { context, page } = await newPage(browser);
    await signIn(page, owner.email);
    await page.waitForURL('**/pos');
    await page.goto('/orders');
    await send(page, 'PUT', '/locale', { locale: 'en' });
    await page.goto('/orders');
    await page.getByTestId('day-label').getByText('Today').waitFor();
    await page.getByText('Select an order').waitFor();
    const next = page.getByRole('button', { name: 'Next day' });
    assert.equal(await next.isDisabled(), true);
    const today = await page
      .getByTestId('day-navigator')
      .locator('input[type="date"]')
      .getAttribute('max');
    assert.match(today ?? '', /^\d{4}-\d{2}-\d{2}$/);

    await page.getByRole('button', { name: 'Previous day' }).click();
    await page.getByTestId('day-label').getByText('Yesterday').waitFor();
    await page.getByText('No orders yet').waitFor();
    await page.getByText('There are no orders on this date.').waitFor();
    assert.equal(await next.isDisabled(), false);
    await page.getByRole('button', { name: 'Previous day' }).click();
    await page.waitForFunction(
      () =>
        !['Today', 'Yesterday'].includes(
          document.querySelector('[data-testid="day-label"]')?.textContent ?? '',
        ),
    );
    await next.click();
    await next.click();
    await page.getByTestId('day-label').getByText('Today').waitFor();
    await waitForRows(page, [43, 42, 41, 40]);
    await context.close();
  });
});
