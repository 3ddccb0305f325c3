// Shared pieces of the browser tests. scripts/e2e.sh starts a fresh server for every test file
// and passes its address and data folder; a file therefore registers its own business first.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const base = process.env.BILUMO_E2E_URL ?? 'http://127.0.0.1:8787';
export const dataDir = process.env.BILUMO_E2E_DATA;
if (!dataDir) throw new Error('BILUMO_E2E_DATA must name the server data folder');
export const database = join(dataDir, 'database', 'bilumo.sqlite');

/** The business owner every file registers (registerOwner). */
export const owner = {
  business: 'Kopi Senja',
  name: 'Sari Dewi',
  email: 'sari@example.com',
  password: 'rahasia-123',
};

/** Runs SQL on the server's database (the server keeps running; WAL lets both write). */
export function sql(statement) {
  return execFileSync('sqlite3', ['-cmd', '.timeout 5000', database, statement], {
    encoding: 'utf8',
  }).trim();
}

/** Escapes a text for a single-quoted SQL literal. */
export const quote = (text) => `'${String(text).replaceAll("'", "''")}'`;

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: [
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
      // Documents answered through the test's request routing carry no server address, so the
      // browser would count them as public pages and refuse their socket to 127.0.0.1.
      '--disable-features=LocalNetworkAccessChecks',
    ],
  });
}

/** A fresh browser context (its own cookies) and page; default desktop size. */
export async function newPage(browser, viewport = { width: 1280, height: 800 }) {
  const context = await browser.newContext({ baseURL: base, viewport });
  // Generous: the machine running the tests may be busy with other builds.
  context.setDefaultTimeout(20_000);
  const page = await context.newPage();
  page.on('pageerror', (error) => {
    console.error('page error:', error.message);
  });
  return { context, page };
}

/** Sends a request as the client's router does, with the page's session and XSRF token. */
export async function send(page, method, url, body) {
  return page.evaluate(
    async ({ method, url, body }) => {
      const token = decodeURIComponent(
        /(?:^|; )XSRF-TOKEN=([^;]*)/.exec(document.cookie)?.[1] ?? '',
      );
      // The asset version of the page the browser shows; a stale one would be answered with 409.
      const version =
        window.history.state?.page?.version ??
        JSON.parse(document.querySelector('script[data-page="app"]')?.textContent ?? '{}').version;
      const response = await fetch(url, {
        method,
        headers: {
          'Content-Type': 'application/json',
          Accept: 'text/html, application/xhtml+xml',
          'X-Inertia': 'true',
          'X-Requested-With': 'XMLHttpRequest',
          'X-XSRF-TOKEN': token,
          ...(version ? { 'X-Inertia-Version': version } : {}),
        },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await response.text();
      let json = null;
      try {
        json = JSON.parse(text);
      } catch {
        // not a page answer
      }
      return { status: response.status, url: response.url, json, text: text.slice(0, 2000) };
    },
    { method, url, body },
  );
}

/** Registers the owner's business through the real registration request; the page stays signed in. */
export async function registerOwner(page, who = owner) {
  await page.goto('/register');
  const answer = await send(page, 'POST', '/register', {
    business_name: who.business,
    name: who.name,
    email: who.email,
    password: who.password,
  });
  assert.equal(answer.status, 200, `registration failed: ${answer.text}`);
  assert.notEqual(answer.json?.component, 'Auth/Register', `registration refused: ${answer.text}`);
}

export async function signIn(page, email, password = owner.password) {
  await page.goto('/login');
  await page.getByLabel('Email', { exact: true }).fill(email);
  await page.locator('input[name="password"]').fill(password);
  await page.getByRole('button', { name: 'Masuk', exact: true }).click();
}

/** A staff member with the owner's password, linked to the first outlet unless told otherwise. */
export function addStaff(name, email, role, { outlet = true } = {}) {
  sql(
    `INSERT INTO users (name, email, password, business_id, role, locale, is_active, created_at, updated_at)
     SELECT ${quote(name)}, ${quote(email)}, password, business_id, ${quote(role)}, 'id', 1, created_at, updated_at
     FROM users WHERE email = ${quote(owner.email)};`,
  );
  if (outlet)
    sql(
      `INSERT INTO outlet_user (outlet_id, user_id) SELECT 1, id FROM users WHERE email = ${quote(email)};`,
    );
}

/** A category (created when new) and an item in it, straight in the database; returns the item id. */
export function addItem(name, price, { category = 'Minuman', color = 'teal' } = {}) {
  sql(
    `INSERT INTO categories (business_id, name, color, sort_order, created_at, updated_at)
     SELECT business_id, ${quote(category)}, ${quote(color)},
            (SELECT count(*) FROM categories), created_at, updated_at
     FROM users WHERE email = ${quote(owner.email)}
       AND NOT EXISTS (SELECT 1 FROM categories WHERE name = ${quote(category)});`,
  );
  sql(
    `INSERT INTO items (business_id, category_id, name, price, created_at, updated_at)
     SELECT c.business_id, c.id, ${quote(name)}, ${price}, c.created_at, c.updated_at
     FROM categories c WHERE c.name = ${quote(category)};`,
  );
  return Number(sql(`SELECT max(id) FROM items;`));
}

/** The id of an order source by its code ('walk_in', ...). */
export const sourceId = (code) =>
  Number(sql(`SELECT id FROM order_sources WHERE code = ${quote(code)} LIMIT 1;`));

/** The head manager sets the title after the page renders. */
export async function hasTitle(page, title) {
  await page
    .waitForFunction((expected) => document.title === expected, title, { timeout: 10_000 })
    .catch(() => {});
  assert.equal(await page.title(), title);
}

/** Seeds the demo businesses (a week of sales) into the running server's database. */
export function seedDemo() {
  const consoleProgram = process.env.BILUMO_E2E_CONSOLE;
  if (!consoleProgram) throw new Error('BILUMO_E2E_CONSOLE must name the console program');
  execFileSync(consoleProgram, ['db:seed', '--force'], {
    env: { ...process.env, BILUMO_DATA_DIR: dataDir },
    encoding: 'utf8',
  });
}

/** The demo owner of Kopi Senja and the demo password (see the seeder). */
export const demoOwner = { email: 'dewi@kopisenja.test', password: 'kopi2026' };

/** Saves a screenshot under BILUMO_E2E_SHOTS (when set) for a person to look at. */
export async function screenshot(page, name) {
  const folder = process.env.BILUMO_E2E_SHOTS;
  if (!folder) return;
  await page.screenshot({ path: join(folder, `${name}.png`), fullPage: true });
}
