// The settings sections against the real server: business profile, outlets, order sources, this
// device and the connect screen.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  addItem,
  addStaff,
  launchBrowser,
  newPage,
  owner,
  registerOwner,
  send,
  sql,
} from './support.mjs';

let browser;
before(async () => {
  // Inside the test's own network namespace a Wi-Fi-like interface can be made up for the connect
  // screen; elsewhere the machine's real addresses are listed. It is made before the browser
  // starts: Chromium aborts the requests in flight when it sees the network change
  // (ERR_NETWORK_CHANGED), which could strand a page mid-visit.
  if (process.env.BILUMO_E2E_NETNS === '1') {
    execFileSync('ip', ['link', 'add', 'wlan7', 'type', 'veth', 'peer', 'name', 'wlan8']);
    execFileSync('ip', ['addr', 'add', '192.168.77.5/24', 'dev', 'wlan7']);
    execFileSync('ip', ['addr', 'add', '10.7.0.9/16', 'dev', 'wlan8']);
    execFileSync('ip', ['link', 'set', 'wlan7', 'up']);
    execFileSync('ip', ['link', 'set', 'wlan8', 'up']);
  }
  browser = await launchBrowser();
  const { context, page } = await newPage(browser);
  await registerOwner(page);
  await context.close();
});
after(async () => {
  await browser?.close();
});

async function signedIn(email = owner.email, viewport = undefined) {
  const opened = await newPage(browser, viewport);
  await opened.page.goto('/login');
  await opened.page.getByLabel('Email', { exact: true }).fill(email);
  await opened.page.locator('input[name="password"]').fill(owner.password);
  await opened.page.getByRole('button', { name: 'Masuk', exact: true }).click();
  await opened.page.waitForURL((url) => url.pathname !== '/login');
  return opened;
}

/** Polls a condition outside the page (the database) until it holds. */
async function until(condition, timeout = 20_000) {
  const end = Date.now() + timeout;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`condition not met: ${condition}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

const toast = (page, text) => page.getByRole('status').filter({ hasText: text }).first();
// The section list renders with the page; on a busy machine that can trail the address change.
const sections = async (page) => {
  await page.locator('nav [data-section][aria-current="page"]').waitFor();
  return page
    .locator('nav [data-section]')
    .evaluateAll((links) => links.map((link) => link.dataset.section));
};

describe('settings', { concurrency: false }, () => {
  it('offers the sections by permission: all to the owner, the devices to a manager', async () => {
    const { context, page } = await signedIn();
    await page.goto('/settings');
    await page.waitForURL('**/settings/business');
    assert.deepEqual(await sections(page), [
      'business',
      'outlets',
      'sources',
      'device',
      'connect',
      'backups',
    ]);
    assert.equal(
      await page.locator('[data-section="business"]').getAttribute('aria-current'),
      'page',
    );
    await context.close();

    addStaff('Maya', 'maya@example.com', 'manager');
    const manager = await signedIn('maya@example.com');
    await manager.page.goto('/settings');
    await manager.page.waitForURL('**/settings/device');
    assert.deepEqual(await sections(manager.page), ['device', 'connect']);
    await manager.context.close();
  });

  it('tracks changes of the business profile and previews the receipt in its language', async () => {
    const { context, page } = await signedIn();
    await page.goto('/settings/business');
    const save = page.getByTestId('business-save');
    const whatsapp = page.getByLabel('Nomor WhatsApp');
    assert.equal(await save.isDisabled(), true);

    await whatsapp.fill('0812-3456-7890');
    assert.equal(await save.isEnabled(), true);
    await page.getByText('Tampil di struk sebagai +62 812-3456-7890').waitFor();
    await whatsapp.fill('');
    assert.equal(await save.isDisabled(), true, 'back to the loaded value: nothing to save');

    await whatsapp.fill('12345');
    await whatsapp.blur();
    await page.getByText('Nomor itu sepertinya salah. Contoh: 0812-3456-7890.').waitFor();
    await whatsapp.fill('0812 3456 7890');
    await page.getByLabel('Alamat').fill('Jl. Braga 12, Bandung');
    const preview = page.getByTestId('receipt-preview');
    await preview.getByText('Pesanan #12').waitFor();
    await preview.getByText('Makan di tempat · Meja 5').waitFor();
    await page.getByRole('radio', { name: 'English' }).click();
    await preview.getByText('Order #12').waitFor();
    await preview.getByText('Dine-in · Table 5').waitFor();
    await preview.getByText('WhatsApp +62 812-3456-7890').waitFor();
    await preview.getByText('Jl. Braga 12, Bandung').waitFor();

    await save.click();
    await toast(page, 'Profil usaha disimpan.').waitFor();
    assert.equal(
      sql(`SELECT whatsapp, locale, address FROM businesses;`),
      '6281234567890|en|Jl. Braga 12, Bandung',
    );
    await page.waitForFunction(
      () => document.querySelector('[data-testid="business-save"]')?.disabled === true,
    );
    await context.close();
  });

  it('prepares an uploaded logo as a JPEG of at most 800 px and shows it on the preview', async () => {
    const { context, page } = await signedIn();
    await page.goto('/settings/business');
    await page.getByTestId('logo-file').setInputFiles({
      name: 'notes.txt',
      mimeType: 'text/plain',
      buffer: Buffer.from('not a picture'),
    });
    await page.getByText('Format foto tidak didukung.').waitFor();

    const png = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 1600;
      canvas.height = 900;
      const context = canvas.getContext('2d');
      context.fillStyle = '#1f55eb';
      context.fillRect(0, 0, 800, 900);
      return canvas.toDataURL('image/png').split(',')[1];
    });
    await page.getByTestId('logo-file').setInputFiles({
      name: 'logo.png',
      mimeType: 'image/png',
      buffer: Buffer.from(png, 'base64'),
    });
    await toast(page, 'Logo disimpan.').waitFor();
    const logo = page.getByTestId('preview-logo');
    await logo.waitFor();
    assert.match(await logo.getAttribute('src'), /^\/storage\/logos\/[A-Za-z0-9]{40}\.jpg$/);
    await page.waitForFunction(
      () => document.querySelector('[data-testid="preview-logo"]')?.naturalWidth > 0,
    );
    assert.deepEqual(
      await logo.evaluate((image) => [image.naturalWidth, image.naturalHeight]),
      [800, 450],
    );
    // Drawn on white: the transparent right half is not black in the JPEG.
    const corner = await logo.evaluate((image) => {
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return [...context.getImageData(790, 10, 1, 1).data.slice(0, 3)];
    });
    assert.ok(
      corner.every((channel) => channel > 240),
      `white background, got ${corner}`,
    );

    await page.getByRole('button', { name: 'Hapus logo' }).click();
    const confirm = page.getByRole('dialog', { name: 'Hapus logo?' });
    await confirm.getByRole('button', { name: 'Hapus logo' }).click();
    await toast(page, 'Logo dihapus.').waitFor();
    await logo.waitFor({ state: 'detached' });
    assert.equal(sql(`SELECT coalesce(logo_path, 'none') FROM businesses;`), 'none');
    await context.close();
  });

  it('sets the outlet tax to 11,5 % with the example order and the register following', async () => {
    const { context, page } = await signedIn();
    await page.goto('/settings/outlets');
    await page
      .locator('[data-outlet="Kopi Senja"]')
      .getByText('Tanpa pajak atau biaya layanan')
      .waitFor();
    await page.locator('[data-outlet="Kopi Senja"]').click();
    const dialog = page.getByRole('dialog', { name: 'Ubah outlet' });
    const example = dialog.getByTestId('example-order');
    await example.getByText('Pelanggan membayar sesuai harga menu, tanpa tambahan.').waitFor();

    await dialog.getByLabel('Pajak', { exact: true }).click();
    const rate = dialog.getByLabel('Tarif pajak (%)');
    assert.equal(await rate.inputValue(), '10');
    await example.getByTestId('example-total').getByText('Rp 110.000').waitFor();
    await rate.fill('');
    await rate.pressSequentially('1a1,5');
    assert.equal(await rate.inputValue(), '11,5', 'letters cannot be typed');
    await example.getByTestId('example-total').getByText('Rp 111.500').waitFor();

    await dialog.getByLabel('Biaya layanan', { exact: true }).click();
    // 5 % of 100,000 first, then 11.5 % of 105,000 (12,075).
    await example.getByTestId('example-total').getByText('Rp 117.075').waitFor();
    await example.getByText('PB1 dihitung setelah biaya layanan').waitFor();

    await rate.fill('150');
    // The example order names the bad rate at once; the refused save marks the field itself.
    await example.getByText('Persentase tidak valid.').waitFor();
    await dialog.getByTestId('outlet-save').click();
    await dialog.getByTestId('outlet-tax').getByText('Persentase tidak valid.').waitFor();
    assert.equal(sql(`SELECT tax_enabled, tax_rate_bps FROM outlets;`), '0|1000');

    await rate.fill('11,5');
    await dialog.getByTestId('outlet-save').click();
    await toast(page, 'Outlet disimpan.').waitFor();
    await page
      .locator('[data-outlet="Kopi Senja"]')
      .getByTestId('outlet-charges')
      .getByText('PB1 11,5% · Layanan 5%')
      .waitFor();
    assert.equal(
      sql(
        `SELECT tax_enabled, tax_rate_bps, service_charge_enabled, service_charge_rate_bps FROM outlets;`,
      ),
      '1|1150|1|500',
    );

    // The register prices with the saved settings: the same 117,075 for one item of 100,000.
    addItem('Nasi Campur', 100_000, { category: 'Makanan', color: 'amber' });
    await page.goto('/pos');
    await page.locator('[data-testid="menu-tile"][data-item="Nasi Campur"]').click();
    await page.locator('[data-testid="totals-total"]', { hasText: 'Rp 117.075' }).waitFor();
    await context.close();
  });

  it('adds an outlet with the stored defaults', async () => {
    const { context, page } = await signedIn();
    await page.goto('/settings/outlets');
    await page.getByTestId('outlet-add').click();
    const dialog = page.getByRole('dialog', { name: 'Tambah outlet' });
    await dialog.getByLabel('Pajak', { exact: true }).click();
    assert.equal(await dialog.getByLabel('Nama pajak').inputValue(), 'PB1');
    assert.equal(await dialog.getByLabel('Nomor pertama setiap hari').inputValue(), '1');
    await dialog.getByText('Setiap hari dimulai dari #1 dan naik satu per satu.').waitFor();
    await dialog.getByLabel('Nomor pesanan acak').click();
    assert.equal(await dialog.getByLabel('Nomor pertama setiap hari').count(), 0);
    await dialog.getByTestId('outlet-save').click();
    await dialog.getByText('Nama wajib diisi.').waitFor();
    await dialog.getByLabel('Nama outlet').fill('Senja Dago');
    await dialog.getByTestId('outlet-save').click();
    await toast(page, 'Outlet Senja Dago ditambahkan.').waitFor();
    await page.locator('[data-outlet="Senja Dago"]').getByText('PB1 10%').waitFor();
    assert.equal(
      sql(
        `SELECT tax_enabled, tax_rate_bps, service_charge_rate_bps, kitchen_enabled, random_order_numbers, first_order_number FROM outlets WHERE name = 'Senja Dago';`,
      ),
      '1|1000|500|1|1|1',
    );
    await context.close();
  });

  it('adds, renames and deletes an own source, and keeps the last enabled one on', async () => {
    const { context, page } = await signedIn();
    await page.goto('/settings/sources');
    await page
      .getByText('Belum ada. Tambahkan misalnya “Pesanan kantor” atau “Katering”.')
      .waitFor();
    await page.getByTestId('source-add').click();
    let dialog = page.getByRole('dialog', { name: 'Tambah sumber pesanan' });
    await dialog.getByTestId('source-save').click();
    await dialog.getByText('Nama wajib diisi.').waitFor();
    await dialog.getByLabel('Nama sumber').fill('gofood');
    await dialog.getByTestId('source-save').click();
    await dialog.getByText('Sumber dengan nama itu sudah ada.').waitFor();
    await dialog.getByLabel('Nama sumber').fill('Katering');
    await dialog.getByLabel('Marketplace').click();
    await dialog.getByTestId('source-save').click();
    await toast(page, 'Sumber pesanan Katering ditambahkan.').waitFor();
    const own = page.getByTestId('sources-own');
    await own.locator('[data-source="Katering"]').getByText('Marketplace').waitFor();

    await own.getByRole('button', { name: 'Ubah Katering' }).click();
    dialog = page.getByRole('dialog', { name: 'Ubah sumber pesanan' });
    await dialog.getByText('Pesanan lama tetap memakai nama lama.').waitFor();
    await dialog.getByLabel('Nama sumber').fill('Katering Kantor');
    await dialog.getByTestId('source-save').click();
    await toast(page, 'Sumber pesanan disimpan').waitFor();
    await own.getByRole('button', { name: 'Hapus Katering Kantor' }).click();
    await page
      .getByRole('dialog', { name: 'Hapus sumber Katering Kantor?' })
      .getByRole('button', { name: 'Hapus' })
      .click();
    await toast(page, 'Sumber pesanan Katering Kantor dihapus.').waitFor();
    assert.equal(sql(`SELECT count(*) FROM order_sources WHERE code IS NULL;`), '0');

    // With every other source off, turning off the last one snaps back.
    sql(`UPDATE order_sources SET is_enabled = 0 WHERE code <> 'walk_in';`);
    await page.reload();
    const walkIn = page.locator('[data-source="Offline / Walk-in"] [role="switch"]');
    assert.equal(await walkIn.getAttribute('aria-checked'), 'true');
    await walkIn.click();
    await page
      .getByRole('alert')
      .filter({ hasText: 'Minimal satu sumber pesanan harus aktif.' })
      .waitFor();
    await page.waitForFunction(
      () =>
        document
          .querySelector('[data-source="Offline / Walk-in"] [role="switch"]')
          ?.getAttribute('aria-checked') === 'true',
    );
    assert.equal(sql(`SELECT is_enabled FROM order_sources WHERE code = 'walk_in';`), '1');

    const whatsapp = page.locator('[data-source="WhatsApp"]');
    await whatsapp.getByText('Disembunyikan di kasir').waitFor();
    await whatsapp.getByRole('switch', { name: 'Tampilkan WhatsApp di kasir' }).click();
    await whatsapp.getByText('Disembunyikan di kasir').waitFor({ state: 'detached' });
    await until(() => sql(`SELECT is_enabled FROM order_sources WHERE code = 'whatsapp';`) === '1');
    await context.close();
  });

  it('pairs this browser as a shared terminal and unpairs it', async () => {
    const { context, page } = await signedIn();
    const ownerId = sql(`SELECT id FROM users WHERE email = '${owner.email}';`);
    await page.goto('/settings/device');
    const saved = await send(page, 'PUT', `/staff/${ownerId}`, {
      name: owner.name,
      role: 'owner',
      outlet_ids: [],
      email: owner.email,
      pin: '2468',
      remove_pin: false,
      locale: 'id',
    });
    assert.equal(saved.status, 200, saved.text);
    await page.reload();

    const unpaired = page.getByTestId('device-unpaired');
    await unpaired.getByText('Perangkat ini belum menjadi terminal bersama').waitFor();
    assert.equal(await unpaired.getByLabel('Nama perangkat').inputValue(), 'POS Tablet');
    await unpaired.getByLabel('Nama perangkat').fill('Kasir Depan');
    await unpaired.getByLabel('Outlet').selectOption({ label: 'Kopi Senja' });
    await unpaired.getByTestId('device-pair').click();
    await toast(page, 'Perangkat ini sekarang terminal bersama di Kopi Senja.').waitFor();
    const paired = page.getByTestId('device-paired');
    await paired.getByTestId('device-name').getByText('Kasir Depan').waitFor();
    await paired.getByText('Terminal bersama').waitFor();
    await paired.getByTestId('device-staff').getByText(owner.name).waitFor();
    assert.equal(sql(`SELECT name FROM devices;`), 'Kasir Depan');
    assert.ok((await context.cookies()).some((cookie) => cookie.name === 'bilumo_device'));

    await paired.getByRole('button', { name: 'Lepas perangkat' }).click();
    const confirm = page.getByRole('dialog', { name: 'Lepas perangkat ini?' });
    await confirm
      .getByText(
        `Staf tidak bisa lagi masuk dengan PIN di Kasir Depan. Anda tetap masuk sebagai ${owner.name}.`,
      )
      .waitFor();
    await confirm.getByRole('button', { name: 'Lepas perangkat' }).click();
    await toast(page, 'Perangkat ini bukan terminal bersama lagi.').waitFor();
    await page.getByTestId('device-unpaired').waitFor();
    assert.equal(sql(`SELECT count(*) FROM devices;`), '0');
    await context.close();
  });

  it('shows a QR code on the connect screen that scans to the LAN address', async () => {
    // The Wi-Fi-like interfaces were made up before the browser started (see before()).
    const { context, page } = await signedIn(owner.email, { width: 390, height: 844 });
    await page.goto('/settings/connect');
    await page
      .getByText('Struk dan checker dicetak dari perangkat ini, lewat printer Bluetooth-nya.')
      .waitFor();
    const qr = page.getByTestId('connect-qr');
    if (process.env.BILUMO_E2E_NETNS === '1' || (await qr.count()) > 0) {
      await qr.waitFor();
      const url = await page.getByTestId('connect-url').textContent();
      if (process.env.BILUMO_E2E_NETNS === '1') {
        assert.equal(url, 'http://192.168.77.5:8787');
        await page.getByText('Alamat lain: http://10.7.0.9:8787').waitFor();
      }
      assert.equal(await qr.getAttribute('alt'), `Kode QR untuk ${url}`);
      const source = await qr.getAttribute('src');
      assert.match(source, /^data:image\/png;base64,/);
      const folder = mkdtempSync(join(tmpdir(), 'bilumo-qr-'));
      try {
        const file = join(folder, 'qr.png');
        writeFileSync(file, Buffer.from(source.split(',')[1], 'base64'));
        const scanned = execFileSync('zbarimg', ['--quiet', '--raw', file], {
          encoding: 'utf8',
          stdio: ['ignore', 'pipe', 'ignore'],
        });
        assert.equal(scanned.trim(), url);
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    } else {
      await page.getByTestId('connect-none').getByText('Perangkat ini tidak tersambung').waitFor();
    }
    await context.close();
  });
});
