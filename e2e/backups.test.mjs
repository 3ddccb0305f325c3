// The owner's backups in Settings against the real server: a copy on demand, downloading it,
// restoring it (which brings back its data and sends every screen to sign-in), and a damaged
// file that is refused without changing anything; both languages at desktop and phone widths.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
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
  sourceId,
  sql,
} from './support.mjs';

const shots = process.env.BILUMO_E2E_SHOTS ?? join(tmpdir(), 'bilumo-e2e-shots');
mkdirSync(shots, { recursive: true });

const desktop = { width: 1280, height: 820 };
const phone = { width: 390, height: 844 };

let browser;
let teh;

async function openBackups(viewport = desktop) {
  const { context, page } = await newPage(browser, viewport);
  await signIn(page, owner.email);
  await page.waitForURL(/\/pos$/);
  await page.goto('/settings/backups');
  await page.locator('[data-testid="backups-section"]').waitFor();
  return { context, page };
}

async function placeOrder(page) {
  const answer = await send(page, 'POST', '/orders', {
    type: 'takeaway',
    source_id: sourceId('walk_in'),
    items: [{ item_id: teh, quantity: 1 }],
    expected_total: 8000,
  });
  assert.equal(answer.status, 200, answer.text);
  return Number(sql('SELECT max(id) FROM orders;'));
}

const rows = (page) => page.locator('[data-testid="backup-list"] > li');

before(async () => {
  browser = await launchBrowser();
  const { context, page } = await newPage(browser, desktop);
  await registerOwner(page);
  await context.close();
  teh = addItem('Es Teh', 8000);
});

after(async () => {
  await browser?.close();
});

describe('backups', { concurrency: false }, () => {
  it('makes a copy on demand, downloads it, and restores it after a confirmation', async () => {
    const { context, page } = await openBackups();
    await page.getByText('Belum ada cadangan.').waitFor();
    const kept = await placeOrder(page);

    await page.locator('[data-testid="backup-now"]').click();
    await page
      .locator('[role="status"]', { hasText: /Cadangan bilumo-manual-.* dibuat\./ })
      .waitFor();
    await rows(page).first().waitFor();
    assert.equal(await rows(page).count(), 1);
    await rows(page).first().getByText('Dibuat manual').waitFor();
    await rows(page).first().getByText('Sudah diperiksa').waitFor();
    await page.screenshot({ path: join(shots, 'backups-1280-id.png') });

    const [download] = await Promise.all([
      page.waitForEvent('download'),
      rows(page).first().locator('[data-testid="backup-download"]').click(),
    ]);
    const saved = join(tmpdir(), `bilumo-e2e-${process.pid}-${download.suggestedFilename()}`);
    await download.saveAs(saved);
    assert.match(download.suggestedFilename(), /^bilumo-manual-\d{8}-\d{6}\.sqlite$/);
    assert.equal(readFileSync(saved).subarray(0, 15).toString(), 'SQLite format 3');

    // Another screen is open meanwhile, and an order is placed after the copy.
    const other = await newPage(browser, desktop);
    await signIn(other.page, owner.email);
    await other.page.waitForURL(/\/pos$/);
    const lost = await placeOrder(page);

    await rows(page).first().locator('[data-testid="backup-restore"]').click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Semua yang dicatat setelah').waitFor();
    await page.screenshot({ path: join(shots, 'backups-confirm-1280-id.png') });
    await dialog.getByRole('button', { name: 'Pulihkan' }).click();
    await page.waitForURL(/\/login$/);

    assert.equal(sql(`SELECT count(*) FROM orders WHERE id = ${kept};`), '1');
    assert.equal(sql(`SELECT count(*) FROM orders WHERE id = ${lost};`), '0');
    // The other screen is signed out too, and signing in again works on the restored data.
    await other.page.goto('/orders');
    await other.page.waitForURL(/\/login$/);
    await other.context.close();
    await signIn(page, owner.email);
    await page.waitForURL(/\/pos$/);
    await page.goto('/settings/backups');
    // The copy of the database from before the restore is listed too.
    await rows(page).filter({ hasText: 'Sebelum pemulihan' }).waitFor();
    assert.equal(await rows(page).count(), 2);
    await context.close();
  });

  it('refuses a damaged file and changes nothing', async () => {
    const { context, page } = await openBackups();
    const orders = sql('SELECT count(*) FROM orders;');
    const listed = await rows(page).count();
    const damaged = join(tmpdir(), `bilumo-e2e-${process.pid}-damaged.sqlite`);
    writeFileSync(
      damaged,
      Buffer.concat([Buffer.from('SQLite format 3\0'), Buffer.alloc(8192, 7)]),
    );
    await page.locator('[data-testid="backup-file"]').setInputFiles(damaged);
    const dialog = page.getByRole('dialog');
    await dialog.getByText(/akan diganti dengan bilumo-e2e-.*-damaged\.sqlite/).waitFor();
    await dialog.getByRole('button', { name: 'Pulihkan' }).click();
    await page
      .locator('[role="alert"]', { hasText: 'File ini bukan cadangan Bilumo yang bisa dibaca.' })
      .waitFor();
    await dialog.waitFor({ state: 'detached' });
    assert.match(page.url(), /\/settings\/backups$/);
    assert.equal(sql('SELECT count(*) FROM orders;'), orders);
    await page.reload();
    await page.locator('[data-testid="backups-section"]').waitFor();
    assert.equal(await rows(page).count(), listed);
    await context.close();
  });

  it('reads in English on a phone', async () => {
    sql(`UPDATE users SET locale = 'en' WHERE email = ${quote(owner.email)};`);
    try {
      const { context, page } = await openBackups(phone);
      await page.getByRole('button', { name: 'Back up now' }).waitFor();
      await rows(page).filter({ hasText: 'Before a restore' }).waitFor();
      await page.screenshot({ path: join(shots, 'backups-390-en.png'), fullPage: true });
      await context.close();
      const wide = await openBackups(desktop);
      await wide.page.screenshot({ path: join(shots, 'backups-1280-en.png') });
      await wide.context.close();
    } finally {
      sql(`UPDATE users SET locale = 'id' WHERE email = ${quote(owner.email)};`);
    }
    const indonesian = await openBackups(phone);
    await indonesian.page.screenshot({ path: join(shots, 'backups-390-id.png'), fullPage: true });
    await indonesian.context.close();
  });
});
