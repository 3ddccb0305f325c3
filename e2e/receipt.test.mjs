// The public receipt page: a guest opens the link a customer received, in the business's
// language, and prints it through the browser.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import { crc32, deflateSync } from 'node:zlib';
import {
  addItem,
  base,
  dataDir,
  hasTitle,
  launchBrowser,
  newPage,
  owner,
  quote,
  registerOwner,
  send,
  signIn,
  sourceId,
  sql,
} from './support.mjs';

let browser;
const tokens = {};
const orderIds = {};

/** An RGB PNG, white but for a black box: the logo's ink, inside generous margins. */
function logoPng(width, height, ink) {
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3, 255);
    row[0] = 0;
    for (let x = ink.x; x < ink.x + ink.width && y >= ink.y && y < ink.y + ink.height; x++)
      row.fill(0, 1 + x * 3, 4 + x * 3);
    rows.push(row);
  }
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // truecolour
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

async function placeOrder(page, body) {
  const answer = await send(page, 'POST', '/orders', {
    type: 'takeaway',
    table_number: null,
    source_id: sourceId('walk_in'),
    customer_name: null,
    customer_whatsapp: null,
    delivery: null,
    note: null,
    discount: null,
    payment: null,
    ...body,
  });
  assert.equal(answer.status, 200, answer.text);
  const placed = answer.json?.flash?.placedOrder ?? answer.json?.props?.flash?.placedOrder;
  assert.ok(
    !answer.json?.props?.errors || Object.keys(answer.json.props.errors).length === 0,
    `order refused: ${JSON.stringify(answer.json?.props?.errors)}`,
  );
  return Number(placed?.id ?? sql('SELECT max(id) FROM orders;'));
}

const token = (id) => sql(`SELECT receipt_token FROM orders WHERE id = ${id};`);

before(async () => {
  browser = await launchBrowser();
  const { context, page } = await newPage(browser);
  await registerOwner(page);
  const logos = join(dataDir, 'storage', 'app', 'public', 'logos');
  mkdirSync(logos, { recursive: true });
  writeFileSync(
    join(logos, 'kopi-senja.png'),
    logoPng(300, 200, { x: 60, y: 50, width: 120, height: 40 }),
  );
  sql(`UPDATE businesses SET whatsapp = '6281234567890', logo_path = 'logos/kopi-senja.png';`);
  sql(
    `UPDATE outlets SET name = 'Kopi Senja Dago', address = 'Jl. Dago 5, Bandung',
       receipt_footer = ${quote('Terima kasih!\nSampai jumpa lagi')};`,
  );
  const cake = addItem('Crème Brûlée', 24_000, { category: 'Kue' });
  const tea = addItem('Es Teh', 5_000);
  const paid = await placeOrder(page, {
    type: 'dine_in',
    table_number: '5',
    customer_name: 'Budi',
    customer_whatsapp: '081234567890',
    items: [
      { item_id: cake, variant_id: null, modifier_option_ids: [], quantity: 2, note: 'tanpa gula' },
      { item_id: tea, variant_id: null, modifier_option_ids: [], quantity: 1, note: '' },
    ],
    expected_total: 53_000,
    payment: {
      method: 'cash',
      method_detail: null,
      amount: 53_000,
      amount_received: 100_000,
      reference: null,
    },
  });
  const cancelled = await placeOrder(page, {
    items: [{ item_id: tea, variant_id: null, modifier_option_ids: [], quantity: 3, note: '' }],
    expected_total: 15_000,
  });
  const cancel = await send(page, 'POST', `/orders/${cancelled}/cancellation`, {
    reason: 'Pelanggan batal',
    expected_status: sql(`SELECT status FROM orders WHERE id = ${cancelled};`),
  });
  assert.equal(sql(`SELECT status FROM orders WHERE id = ${cancelled};`), 'cancelled', cancel.text);
  orderIds.paid = paid;
  tokens.paid = token(paid);
  tokens.cancelled = token(cancelled);
  await context.close();
});

// A printer for the browser's Web Bluetooth: it records what it receives and, like many cheap
// printers, refuses writes larger than 20 bytes.
function fakePrinter() {
  window.printerBytes = [];
  const characteristic = {
    uuid: '00002af1-0000-1000-8000-00805f9b34fb',
    properties: { write: true, writeWithoutResponse: true },
    writeValueWithoutResponse: async (data) => {
      const bytes = new Uint8Array(data.buffer ?? data);
      if (bytes.length > 20) throw new DOMException('GATT operation failed', 'NetworkError');
      window.printerBytes.push(...bytes);
    },
  };
  const gatt = {
    connected: false,
    async connect() {
      this.connected = true;
      return this;
    },
    disconnect() {
      this.connected = false;
    },
    async getPrimaryService(uuid) {
      if (uuid !== '000018f0-0000-1000-8000-00805f9b34fb')
        throw new DOMException('no such service', 'NotFoundError');
      return {
        getCharacteristic: async () => characteristic,
        getCharacteristics: async () => [characteristic],
      };
    },
  };
  const device = { id: 'printer-1', name: 'RPP02N', gatt };
  Object.defineProperty(navigator, 'bluetooth', {
    value: { requestDevice: async () => device, getDevices: async () => [device] },
  });
}

/** The owner on the orders screen with the paid order open. */
async function ownerOnOrder({ bluetooth }) {
  const opened = await newPage(browser, { width: 1280, height: 900 });
  if (bluetooth) await opened.context.addInitScript(fakePrinter);
  await signIn(opened.page, owner.email);
  await opened.page.waitForURL((url) => !url.pathname.startsWith('/login'));
  await opened.page.goto(`/orders/${orderIds.paid}`);
  await opened.page.evaluate(() => {
    window.opened = [];
    window.open = (url) => {
      window.opened.push(String(url));
      return null;
    };
    window.print = () => {
      window.printed = (window.printed ?? 0) + 1;
    };
  });
  const actions = opened.page.getByTestId('receipt-actions').first();
  await actions.waitFor();
  return { ...opened, actions };
}

/** The text lines an ESC/POS byte stream prints (commands skipped, raster data jumped over). */
function printedLines(bytes) {
  const lines = [];
  let text = '';
  for (let at = 0; at < bytes.length;) {
    const byte = bytes[at];
    if (byte === 27) at += bytes[at + 1] === 64 ? 2 : 3;
    else if (byte === 29 && bytes[at + 1] === 118)
      at += 8 + (bytes[at + 4] + 256 * bytes[at + 5]) * (bytes[at + 6] + 256 * bytes[at + 7]);
    else if (byte === 29) at += 3;
    else if (byte === 10) {
      lines.push(text);
      text = '';
      at += 1;
    } else {
      text += String.fromCharCode(byte);
      at += 1;
    }
  }
  return lines;
}

after(async () => {
  await browser?.close();
});

/** A guest: a context of its own, without the owner's session. */
async function openReceipt(which, viewport) {
  const opened = await newPage(browser, viewport);
  await opened.page.goto(`/r/${tokens[which]}`);
  await opened.page.getByTestId('receipt-screen').waitFor();
  return opened;
}

const textOf = (page) => page.getByTestId('receipt-screen').innerText();

describe('receipt page', { concurrency: false }, () => {
  it('shows a guest the whole receipt in the business language, at phone and desktop widths', async () => {
    for (const viewport of [
      { width: 390, height: 844 },
      { width: 1280, height: 800 },
    ]) {
      const { context, page } = await openReceipt('paid', viewport);
      await hasTitle(page, 'Struk Kopi Senja #1 · Bilumo');
      const text = await textOf(page);
      for (const expected of [
        'Kopi Senja Dago',
        'Jl. Dago 5, Bandung',
        'WA +62 812-3456-7890',
        'Pesanan #1',
        'LUNAS',
        'Dine-in · Meja 5',
        'Pelanggan: Budi',
        'WhatsApp: +62 812-3456-7890',
        '2x Crème Brûlée',
        '“tanpa gula”',
        '2 × 24.000',
        'Metode pembayaran',
        'Tunai',
        'Uang diterima',
        '100.000',
        'Kembalian',
        '47.000',
        'Rp 53.000',
        'Terima kasih!\nSampai jumpa lagi',
      ])
        assert.ok(text.includes(expected), `"${expected}" missing from:\n${text}`);
      assert.equal(await page.getByTestId('receipt-stamp').count(), 1);
      assert.equal(
        await page.getByTestId('receipt-screen').locator('img').getAttribute('src'),
        '/storage/logos/kopi-senja.png',
      );
      // Public pages are never dark, and nothing scrolls sideways on a phone.
      assert.equal(
        await page.evaluate(() => document.documentElement.classList.contains('dark')),
        false,
      );
      assert.ok(
        await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
        'the page scrolls sideways',
      );
      await page.getByRole('button', { name: 'Simpan / cetak' }).waitFor();
      await context.close();
    }
  });

  it('follows the business language, not the viewer', async () => {
    sql(`UPDATE businesses SET locale = 'en';`);
    try {
      const { context, page } = await openReceipt('paid', { width: 390, height: 844 });
      await hasTitle(page, 'Kopi Senja receipt #1 · Bilumo');
      const text = await textOf(page);
      for (const expected of ['Order #1', 'PAID', 'Customer: Budi', 'Cash received', 'Change'])
        assert.ok(text.includes(expected), `"${expected}" missing from:\n${text}`);
      await page.getByRole('button', { name: 'Save / print' }).waitFor();
      await context.close();
    } finally {
      sql(`UPDATE businesses SET locale = 'id';`);
    }
  });

  it('prints only the receipt, with its logo trimmed to the ink, at most 80 mm wide, on one page', async () => {
    const { context, page } = await openReceipt('paid', { width: 1280, height: 800 });
    await page.evaluate(() => {
      window.print = () => {
        window.printed = (window.printed ?? 0) + 1;
      };
    });
    await page.getByRole('button', { name: 'Simpan / cetak' }).click();
    await page.waitForFunction(() => window.printed === 1, null, { timeout: 20_000 });
    const logo = await page.evaluate(() => {
      const image = document.querySelector('[data-testid="receipt-print"] img');
      return (
        image && {
          src: image.src.slice(0, 22),
          width: image.naturalWidth,
          height: image.naturalHeight,
        }
      );
    });
    assert.deepEqual(logo, { src: 'data:image/png;base64,', width: 120, height: 40 });

    await page.emulateMedia({ media: 'print' });
    const layout = await page.evaluate(() => {
      const printed = document.querySelector('[data-testid="receipt-print"]');
      const screen = document.querySelector('[data-testid="receipt-screen"]');
      const box = printed?.getBoundingClientRect();
      return {
        printedShown: Boolean(box && box.height > 0),
        screenShown: Boolean(screen && screen.getBoundingClientRect().height > 0),
        width: box?.width ?? 0,
        text: printed?.textContent ?? '',
      };
    });
    assert.equal(layout.printedShown, true, 'the printed receipt is not shown when printing');
    assert.equal(layout.screenShown, false, 'the page itself prints beside the receipt');
    // 80 mm at the CSS 96 dots per inch.
    assert.ok(layout.width <= (80 / 25.4) * 96 + 0.5, `printed receipt is ${layout.width}px wide`);
    assert.ok(layout.text.includes('Pesanan #1') && layout.text.includes('Rp 53.000'));

    const pdf = await page.pdf({ width: '80mm', height: '297mm', printBackground: true });
    const pages = pdf.toString('latin1').match(/\/Type\s*\/Page(?!s)/g) ?? [];
    assert.equal(pages.length, 1, 'the receipt spills onto a second page');

    await context.close();
  });

  it('shows a cancelled unpaid order without a stamp and with its total struck through', async () => {
    const { context, page } = await openReceipt('cancelled', { width: 390, height: 844 });
    const text = await textOf(page);
    assert.ok(text.includes('PESANAN INI DIBATALKAN.'), text);
    assert.equal(await page.getByTestId('receipt-stamp').count(), 0);
    const total = page.getByTestId('receipt-screen').getByTestId('receipt-total');
    assert.equal(await total.innerText(), 'Rp 15.000');
    assert.match(
      await total.evaluate((node) => getComputedStyle(node).textDecorationLine),
      /line-through/,
    );
    await context.close();
  });

  it('answers not found for a short or unknown token', async () => {
    const { context, page } = await newPage(browser);
    for (const path of ['/r/short', `/r/${'x'.repeat(22)}`]) {
      const response = await page.goto(path);
      assert.equal(response?.status(), 404, path);
    }
    await context.close();
  });
});

describe('receipt actions', { concurrency: false }, () => {
  it('sends the receipt by WhatsApp with a link a phone can open', async () => {
    const { context, page, actions } = await ownerOnOrder({ bluetooth: false });
    await actions.getByRole('button', { name: 'Kirim struk via WhatsApp' }).click();
    const [link] = await page.evaluate(() => window.opened);
    const url = new URL(link);
    assert.equal(url.pathname, '/6281234567890');
    const message = url.searchParams.get('text');
    assert.match(message, /^Halo Budi, terima kasih sudah memesan di Kopi Senja!\n\nPesanan #1 · /);
    assert.ok(message.includes('2x Crème Brûlée — Rp 48.000'), message);
    assert.ok(message.includes('Status: Lunas (Tunai)'), message);
    assert.ok(
      message.endsWith(`Struk lengkap:\n${new URL(base).origin}/r/${tokens.paid}`),
      message,
    );
    await context.close();
  });

  it('prints through the browser where there is no Web Bluetooth', async () => {
    const { context, page, actions } = await ownerOnOrder({ bluetooth: false });
    assert.equal(await page.evaluate(() => 'bluetooth' in navigator), false);
    await actions.getByRole('button', { name: 'Cetak struk' }).click();
    await page.waitForFunction(() => window.printed === 1, null, { timeout: 20_000 });
    assert.equal(await page.getByRole('dialog', { name: 'Cetak struk' }).count(), 0);
    const printed = page.locator('#print-host [data-testid="receipt-print"]');
    assert.ok((await printed.textContent()).includes('Pesanan #1'));
    await context.close();
  });

  it('prints to a Bluetooth printer in small chunks after the first write fails', async () => {
    const { context, page, actions } = await ownerOnOrder({ bluetooth: true });
    await actions.getByRole('button', { name: 'Cetak struk' }).click();
    const dialog = page.getByRole('dialog', { name: 'Cetak struk' });
    await dialog.getByTestId('print-preview').waitFor();
    await dialog.getByText('Belum ada printer Bluetooth').waitFor();
    // Print asks for a printer first, then sends.
    await dialog.getByRole('button', { name: 'Cetak', exact: true }).click();
    await page.getByText('Struk tercetak').waitFor();
    await dialog.waitFor({ state: 'detached' });
    const lines = printedLines(await page.evaluate(() => window.printerBytes));
    assert.equal(lines[0], 'Kopi Senja');
    assert.ok(lines.includes(`Pesanan #1${' '.repeat(17)}LUNAS`), lines.join('\n'));
    assert.ok(lines.includes('2x Creme Brulee           48.000'), lines.join('\n'));
    assert.ok(lines.includes('Terima kasih!') && lines.includes('Sampai jumpa lagi'));
    assert.equal(
      await page.evaluate(() => localStorage.getItem('bilumo.printer')),
      JSON.stringify({ id: 'printer-1', name: 'RPP02N' }),
    );
    await context.close();
  });
});

describe('network printers', { concurrency: false }, () => {
  // A LAN printer: records each connection's bytes.
  const received = [];
  let printer;
  before(async () => {
    printer = createServer((socket) => {
      const chunks = [];
      socket.on('data', (chunk) => chunks.push(chunk));
      socket.on('end', () => received.push(Buffer.concat(chunks)));
      socket.on('error', () => {});
    });
    await new Promise((resolve) => printer.listen(0, '127.0.0.1', resolve));
  });
  after(() => new Promise((resolve) => printer?.close(resolve)));

  const waitForTicket = async (text) => {
    const deadline = Date.now() + 30_000;
    while (Date.now() < deadline) {
      const found = received.find((bytes) => bytes.toString('latin1').includes(text));
      if (found) return printedLines([...found]);
      await delay(100);
    }
    assert.fail(`no ticket with "${text}" reached the printer`);
  };

  it('sets up a printer in Settings and prints a test ticket through the shop computer', async () => {
    const { context, page } = await newPage(browser, { width: 1280, height: 900 });
    await signIn(page, owner.email);
    await page.waitForURL((url) => !url.pathname.startsWith('/login'));
    await page.goto('/settings/device');
    const section = page.getByTestId('network-printers');
    await section.getByText('Belum ada printer jaringan.').waitFor();
    await section.getByRole('button', { name: 'Tambah printer' }).click();
    const dialog = page.getByRole('dialog', { name: 'Tambah printer' });
    await dialog.getByLabel('Nama').fill('Kasir');
    await dialog.getByLabel('Alamat').fill('8.8.8.8');
    await dialog.getByLabel('Port').fill(String(printer.address().port));
    await dialog.getByRole('button', { name: 'Simpan' }).click();
    await dialog
      .getByText('Masukkan alamat printer di jaringan ini, misalnya 192.168.1.50.')
      .waitFor();
    await dialog.getByLabel('Alamat').fill('127.0.0.1');
    await dialog.getByRole('button', { name: 'Simpan' }).click();
    await dialog.waitFor({ state: 'detached' });
    const row = section.getByTestId('network-printer');
    await row.getByText('Kasir').waitFor();
    assert.ok((await row.innerText()).includes(`127.0.0.1:${printer.address().port}`));

    await row.getByRole('button', { name: 'Tes cetak' }).click();
    await page.getByText('Tes cetak dikirim ke Kasir').waitFor({ timeout: 30_000 });
    const lines = await waitForTicket('TES');
    assert.deepEqual(
      lines.filter((line) => !line.startsWith('--')),
      ['TES', '1x Nasi Goreng', '  - Pedas', 'Printer checker siap dipakai.'],
    );
    await context.close();
  });

  it('prints a receipt on a device without Web Bluetooth through the network printer', async () => {
    const { context, page, actions } = await ownerOnOrder({ bluetooth: false });
    await actions.getByRole('button', { name: 'Cetak struk' }).click();
    const dialog = page.getByRole('dialog', { name: 'Cetak struk' });
    await dialog.getByTestId('print-preview').waitFor();
    assert.equal(
      await dialog.getByRole('radio', { name: /Kasir/ }).getAttribute('aria-checked'),
      'true',
    );
    assert.equal(await dialog.getByText('Belum ada printer Bluetooth').count(), 0);
    await dialog.getByRole('button', { name: 'Cetak', exact: true }).click();
    await page.getByText('Struk tercetak').waitFor({ timeout: 30_000 });
    const lines = await waitForTicket('Pesanan #1');
    assert.equal(lines[0], 'Kopi Senja');
    assert.ok(lines.includes(`Pesanan #1${' '.repeat(17)}LUNAS`), lines.join('\n'));
    assert.ok(lines.includes('Terima kasih!'), lines.join('\n'));
    assert.equal(await page.evaluate(() => window.printed ?? 0), 0, 'the browser dialog opened');
    await context.close();
  });

  it('sends a kitchen ticket to the outlet checker printer from a device without Web Bluetooth', async () => {
    sql(`UPDATE outlets SET checker_enabled = 1;`);
    sql(`UPDATE printers SET role = 'receipt';`);
    sql(
      `INSERT INTO printers (outlet_id, name, host, port, role) SELECT outlet_id, 'Dapur',
         '127.0.0.1', port, 'checker' FROM printers LIMIT 1;`,
    );
    try {
      const { context, page } = await ownerOnOrder({ bluetooth: false });
      await page.getByTestId('reprint-checker').click();
      await page.getByText('Checker #1 dicetak ulang').waitFor({ timeout: 30_000 });
      const lines = await waitForTicket('*** CETAK ULANG ***');
      assert.deepEqual(lines.slice(0, 2), ['#1', 'DINE-IN - MEJA 5']);
      assert.ok(lines.includes('2x Creme Brulee'), lines.join('\n'));
      assert.ok(lines.includes('  ! tanpa gula'), lines.join('\n'));
      await context.close();
    } finally {
      sql(`UPDATE outlets SET checker_enabled = 0;`);
    }
  });
});
