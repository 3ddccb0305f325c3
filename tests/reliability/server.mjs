// What the reliability suites share: the real binary started on a data folder of its own, and a
// small browser-like HTTP client (cookies, XSRF header, page-protocol headers, no redirects
// followed) to talk to it the way the client's router does.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

export const base = 'http://127.0.0.1:8787';

const binary = process.env.BILUMO_BIN ?? 'build/bilumo';

/** A fresh data folder, removed by `dispose`. */
export function dataFolder() {
  const root = mkdtempSync(join(tmpdir(), 'bilumo-reliability-'));
  return {
    root,
    data: join(root, 'data'),
    dispose: () => rmSync(root, { recursive: true, force: true }),
  };
}

export const databaseOf = (data) => join(data, 'database', 'bilumo.sqlite');

/** Runs SQL with the sqlite3 shell on the data folder's database; the server may be running. */
export function sql(data, statement) {
  return execFileSync('sqlite3', ['-cmd', '.timeout 10000', databaseOf(data), statement], {
    encoding: 'utf8',
  }).trim();
}

export const quote = (text) => `'${String(text).replaceAll("'", "''")}'`;

async function answers(path = '/up') {
  try {
    const response = await fetch(base + path, { signal: AbortSignal.timeout(2000) });
    await response.arrayBuffer();
    return response.ok;
  } catch {
    return false;
  }
}

/**
 * Starts the binary headless on `data` (with `env` added to its environment) and waits until /up
 * answers (at most 60 s).
 */
export async function startServer(data, log = [], env = {}) {
  if (await answers()) throw new Error('another server answers on port 8787');
  const child = spawn(binary, [], {
    env: { ...process.env, ...env, BILUMO_HEADLESS: '1', BILUMO_DATA_DIR: data },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const keep = (chunk) => {
    log.push(String(chunk));
    if (log.length > 200) log.splice(0, log.length - 200);
  };
  child.stdout.on('data', keep);
  child.stderr.on('data', keep);
  const exited = new Promise((resolve) =>
    child.once('exit', (code, signal) => resolve({ code, signal })),
  );
  child.exited = exited;
  let gone = false;
  exited.then(() => (gone = true));
  for (let i = 0; i < 600; i++) {
    if (gone) throw new Error(`the server ended during start-up:\n${log.join('')}`);
    if (await answers()) return child;
    await sleep(100);
  }
  child.kill('SIGKILL');
  throw new Error(`the server did not start:\n${log.join('')}`);
}

/** Kills the server with `signal` and waits until it is gone and its ports are free. */
export async function stopServer(child, signal = 'SIGKILL') {
  if (child.exitCode === null && child.signalCode === null) child.kill(signal);
  const result = await child.exited;
  for (let i = 0; i < 100 && (await answers()); i++) await sleep(50);
  return result;
}

function parseSetCookie(field) {
  const [pair, ...attributes] = field.split(';');
  const at = pair.indexOf('=');
  if (at <= 0) return null;
  const cookie = {
    name: pair.slice(0, at).trim(),
    value: pair.slice(at + 1).trim(),
    attributes: {},
  };
  for (const attribute of attributes) {
    const [key, ...rest] = attribute.split('=');
    cookie.attributes[key.trim().toLowerCase()] = rest.join('=').trim();
  }
  return cookie;
}

/** A browser: keeps cookies, sends X-XSRF-TOKEN from the XSRF-TOKEN cookie and page headers. */
export class Browser {
  constructor() {
    this.cookies = new Map();
    this.version = '';
    this.lastSetCookies = [];
  }

  cookieHeader() {
    return [...this.cookies].map(([name, value]) => `${name}=${value}`).join('; ');
  }

  receive(response) {
    this.lastSetCookies = response.headers.getSetCookie().map(parseSetCookie).filter(Boolean);
    for (const cookie of this.lastSetCookies) {
      const maxAge = cookie.attributes['max-age'];
      if (cookie.value === '' || (maxAge !== undefined && Number(maxAge) <= 0))
        this.cookies.delete(cookie.name);
      else this.cookies.set(cookie.name, cookie.value);
    }
  }

  /**
   * One request. Options: body (JSON unless `raw`), xsrf (default true), page (page-protocol
   * headers, default true), headers, timeout (ms). Answers {status, headers, text, json, location}.
   */
  async request(method, path, options = {}) {
    const {
      body,
      raw,
      contentType,
      xsrf = true,
      page = true,
      headers = {},
      timeout = 30_000,
    } = options;
    const sent = { Accept: 'text/html, application/xhtml+xml', ...headers };
    if (this.cookies.size) sent.Cookie = this.cookieHeader();
    if (page) {
      sent['X-Inertia'] = 'true';
      sent['X-Requested-With'] = 'XMLHttpRequest';
      if (this.version) sent['X-Inertia-Version'] = this.version;
    }
    const token = this.cookies.get('XSRF-TOKEN');
    if (xsrf && token) sent['X-XSRF-TOKEN'] = decodeURIComponent(token);
    let payload;
    if (raw !== undefined) {
      payload = raw;
      if (contentType) sent['Content-Type'] = contentType;
    } else if (body !== undefined) {
      payload = JSON.stringify(body);
      sent['Content-Type'] = 'application/json';
    }
    const response = await fetch(base + path, {
      method,
      headers: sent,
      body: payload,
      redirect: 'manual',
      signal: AbortSignal.timeout(timeout),
    });
    this.receive(response);
    const text = await response.text();
    let json = null;
    try {
      json = JSON.parse(text);
    } catch {
      const embedded = /<script data-page="app" type="application\/json">([\s\S]*?)<\/script>/.exec(
        text,
      );
      if (embedded) {
        try {
          json = JSON.parse(embedded[1]);
        } catch {
          // not a page
        }
      }
    }
    if (json?.version) this.version = json.version;
    return {
      status: response.status,
      headers: response.headers,
      text,
      json,
      location: response.headers.get('location') ?? '',
    };
  }

  get(path, options) {
    return this.request('GET', path, options);
  }
  post(path, body, options = {}) {
    return this.request('POST', path, { ...options, body });
  }
  put(path, body, options = {}) {
    return this.request('PUT', path, { ...options, body });
  }

  /** Loads a first page as typing the address does, to get a session and the XSRF cookie. */
  async open(path = '/login') {
    return this.request('GET', path, { page: false });
  }

  async signIn(email, password) {
    await this.open('/login');
    const answer = await this.post('/login', { email, password });
    if (answer.status !== 302 && answer.status !== 303) {
      throw new Error(
        `sign-in of ${email} answered ${answer.status}: ${answer.text.slice(0, 300)}`,
      );
    }
    return answer;
  }
}

export const owner = {
  business: 'Kopi Senja',
  name: 'Sari Dewi',
  email: 'sari@example.com',
  password: 'rahasia-123',
};

/** Registers the owner's business; answers the owner's signed-in browser. */
export async function registerOwner() {
  const browser = new Browser();
  await browser.open('/register');
  const answer = await browser.post('/register', {
    business_name: owner.business,
    name: owner.name,
    email: owner.email,
    password: owner.password,
  });
  if (answer.status !== 302 && answer.status !== 303) {
    throw new Error(`registration answered ${answer.status}: ${answer.text.slice(0, 300)}`);
  }
  return browser;
}

/** A staff member sharing the owner's password hash, assigned to the first outlet. */
export function addStaff(data, name, email, role) {
  sql(
    data,
    `INSERT INTO users (name, email, password, business_id, role, locale, is_active, created_at, updated_at)
     SELECT ${quote(name)}, ${quote(email)}, password, business_id, ${quote(role)}, 'id', 1, created_at, updated_at
     FROM users WHERE email = ${quote(owner.email)};
     INSERT INTO outlet_user (outlet_id, user_id) SELECT 1, id FROM users WHERE email = ${quote(email)};`,
  );
}

/** An item in a category of its own, straight in the database; answers the item id. */
export function addItem(data, name, price) {
  sql(
    data,
    `INSERT INTO categories (business_id, name, color, sort_order, created_at, updated_at)
     SELECT business_id, 'Minuman', 'teal', 0, created_at, updated_at FROM users
     WHERE email = ${quote(owner.email)} AND NOT EXISTS (SELECT 1 FROM categories WHERE name = 'Minuman');
     INSERT INTO items (business_id, category_id, name, price, created_at, updated_at)
     SELECT business_id, id, ${quote(name)}, ${price}, created_at, updated_at FROM categories WHERE name = 'Minuman';`,
  );
  return Number(sql(data, 'SELECT max(id) FROM items;'));
}

export const sourceId = (data, code) =>
  Number(sql(data, `SELECT id FROM order_sources WHERE code = ${quote(code)} LIMIT 1;`));

/** The broadcast secret, and whether a Pusher client completes its handshake on 8788. */
/**
 * Places one takeaway of a single item at `price` with a unique note, the way the register does;
 * answers 'placed' once the next page carries the placed order, or the failed answer.
 */
export async function placeOne(cashier, { source, item, price }, note) {
  const placed = await cashier.post(
    '/orders',
    {
      type: 'takeaway',
      source_id: source,
      items: [{ item_id: item, quantity: 1 }],
      note,
      expected_total: price,
    },
    { headers: { Referer: `${base}/orders` } },
  );
  if (placed.status !== 302 && placed.status !== 303) return placed;
  const page = await cashier.get(placed.location);
  return page.json?.flash?.placedOrder ? 'placed' : page;
}

export function broadcastSecret(data) {
  return JSON.parse(readFileSync(join(data, 'secrets.json'), 'utf8')).broadcast_secret;
}

/** A deterministic random source (mulberry32), so a failing run can be repeated by its seed. */
export function random(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  next.int = (low, high) => low + Math.floor(next() * (high - low + 1));
  next.pick = (list) => list[Math.floor(next() * list.length)];
  return next;
}
