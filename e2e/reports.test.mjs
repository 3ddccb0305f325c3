// The reports screen on the demo data: a past day with its chart and best sellers, the English
// phone layout, and the live refresh when an order of the day changes.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  demoOwner,
  launchBrowser,
  newPage,
  quote,
  screenshot,
  seedDemo,
  send,
  signIn,
  sql,
} from './support.mjs';

let browser;

before(async () => {
  seedDemo();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

async function openReports(viewport) {
  const opened = await newPage(browser, viewport);
  await signIn(opened.page, demoOwner.email, demoOwner.password);
  await opened.page.waitForURL((url) => !url.pathname.startsWith('/login'));
  // The page subscribes to its live channels after it loads; a test of live refreshes waits for it.
  const subscribed = opened.page.waitForResponse(
    (response) => response.url().endsWith('/broadcasting/auth') && response.status() === 200,
    { timeout: 30_000 },
  );
  await opened.page.goto('/reports');
  await opened.page.getByTestId('report-content').waitFor();
  return { ...opened, subscribed };
}

const setLocale = (locale) =>
  sql(`UPDATE users SET locale = ${quote(locale)} WHERE email = ${quote(demoOwner.email)};`);

describe('reports screen', { concurrency: false }, () => {
  it('shows a past day with its chart, best sellers and the comparison with the day before', async () => {
    setLocale('id');
    const { context, page } = await openReports({ width: 1280, height: 900 });
    await page.getByRole('heading', { name: 'Laporan harian' }).waitFor();
    await page.getByRole('button', { name: 'Hari sebelumnya' }).click();
    await page.getByTestId('day-label').getByText('Kemarin').waitFor();
    await page.waitForURL(/date=\d{4}-\d{2}-\d{2}/);
    assert.match(page.url(), /outlet=all/);
    assert.match(
      (await page.getByTestId('report-subtitle').textContent()) ?? '',
      / · Semua outlet$/,
    );

    const bars = page.getByTestId('hour-bar');
    await bars.first().waitFor();
    assert.ok((await bars.count()) >= 5, 'a demo day sells over several hours');
    const sellers = page.getByTestId('best-seller');
    const sellerCount = await sellers.count();
    assert.ok(sellerCount > 0 && sellerCount <= 10, `${sellerCount} best sellers`);
    assert.match(
      (await page.getByTestId('busiest-hour').textContent()) ?? '',
      /^Jam tersibuk \d{2}\.00–\d{2}\.00 · Rp [\d.]+$/,
    );
    // A past day compares with the whole day before it.
    assert.match((await page.getByTestId('headline-sales').textContent()) ?? '', /vs \d{1,2} \w+/);
    assert.match(
      (await page.getByTestId('summary-card').textContent()) ?? '',
      /dibuat pada tanggal ini \(WIB\)\./,
    );
    const shares = await page.getByTestId('payment-methods').getByTestId('share').allTextContents();
    assert.ok(shares.length > 0);
    for (const share of shares) assert.match(share, /^(<1|\d{1,3})% · \d+ pembayaran$/);

    // Pointing at a bar tells its amount, hour range and orders.
    await bars.first().hover();
    const tooltip = page.getByTestId('hour-tooltip');
    await tooltip.waitFor();
    assert.match((await tooltip.textContent()) ?? '', /^Rp [\d.]+\d{2}\.00–\d{2}\.00\d+ pesanan$/);
    await screenshot(page, 'reports-id-1280');

    // The next-day button goes back to today and stops there.
    await page.getByRole('button', { name: 'Hari berikutnya' }).click();
    await page.getByTestId('day-label').getByText('Hari ini').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Hari berikutnya' }).isDisabled(), true);
    await context.close();
  });

  it('switches to one outlet and reads in English on a phone', async () => {
    setLocale('en');
    const { context, page } = await openReports({ width: 390, height: 844 });
    try {
      await page.getByRole('heading', { name: 'Daily report' }).waitFor();
      await page.getByTestId('report-outlet-menu').click();
      const outlets = page.getByRole('menuitemradio');
      await outlets.first().waitFor();
      assert.ok((await outlets.count()) >= 3, 'All outlets and each outlet');
      // The button sits at the left on a phone: the menu must not reach past the screen edge.
      const box = await page.getByRole('menu').boundingBox();
      assert.ok(box.x >= 0 && box.x + box.width <= 390, `menu on screen (${box.x}, ${box.width})`);
      const allOutlets = outlets.first();
      assert.match((await allOutlets.textContent()) ?? '', /^All outlets\d+ outlets/);
      const name = ((await outlets.nth(1).textContent()) ?? '').replace('✓', '').trim();
      await outlets.nth(1).click();
      await page.waitForURL(/outlet=\d+/);
      await page.getByTestId('report-subtitle').getByText(` · ${name}`).waitFor();
      // Today compares with the day before up to this time of day.
      const headline = page.getByTestId('headline-sales');
      if (await headline.count())
        assert.match(
          (await headline.textContent()) ?? '',
          /vs same time yesterday|Nothing to compare/,
        );
      const width = await page.evaluate(() => document.documentElement.scrollWidth);
      assert.ok(width <= 390, `no sideways scrolling at 390 px (${width})`);
      await screenshot(page, 'reports-en-390');
    } finally {
      setLocale('id');
      await context.close();
    }
  });

  it('refreshes today’s figures by itself when an order of the day is cancelled', async () => {
    setLocale('id');
    const watcher = await openReports({ width: 1280, height: 900 });
    const actor = await openReports({ width: 1280, height: 900 });
    // The watcher must be subscribed before the change, or it has nothing to hear.
    await watcher.subscribed;
    const content = watcher.page.getByTestId('report-content');
    const before = await content.textContent();

    const activeOutlet = await actor.page.evaluate(
      () =>
        JSON.parse(document.querySelector('script[data-page="app"]')?.textContent ?? '{}').props
          ?.outlet?.id,
    );
    const [orderId, status] = sql(
      `SELECT id, status FROM orders
       WHERE outlet_id = ${Number(activeOutlet)} AND status NOT IN ('cancelled', 'completed')
         AND date(created_at) = (SELECT date(max(created_at)) FROM orders)
       ORDER BY id DESC LIMIT 1;`,
    ).split('|');
    assert.ok(orderId, 'the demo has an open order today');
    const answer = await send(actor.page, 'POST', `/orders/${orderId}/cancellation`, {
      reason: 'Pelanggan batal',
      expected_status: status,
    });
    assert.equal(
      sql(`SELECT status FROM orders WHERE id = ${Number(orderId)};`),
      'cancelled',
      answer.text,
    );

    await watcher.page.waitForFunction(
      (before) => document.querySelector('[data-testid="report-content"]')?.textContent !== before,
      before,
      { timeout: 30_000 },
    );
    await watcher.context.close();
    await actor.context.close();
  });
});
