// The Windows programs under Wine, end to end over HTTP. The windowless bilumo.exe starts headless
// on a fresh data folder, a business registers, creates an item, places and pays an order, a live
// client receives the order's event through /live, and a log-off ends the program cleanly; it also
// ends in order when taskkill asks. The console tool's `serve` shows its log on the console and
// ends at Ctrl+C.
// Run by scripts/build-windows.sh --smoke (inside a network namespace of its own when it can).
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, test } from 'node:test';
import Pusher from 'pusher-js';

const root = resolve(import.meta.dirname, '../..');
const exe = resolve(process.env.BILUMO_WINDOWS_EXE ?? join(root, 'build-win/bilumo.exe'));
const consoleExe = join(dirname(exe), 'bilumo-console.exe');
const wine = process.env.WINE ?? '/usr/lib/wine/wine64';
const base = 'http://127.0.0.1:8787';
// Wine is slow to start on a busy machine, the first time above all (it sets up its prefix).
const startLimitMs = 120_000;
const waitLimitMs = 30_000;

const work = mkdtempSync(join(tmpdir(), 'bilumo-win-'));
const dataDir = join(work, 'data');
const wineEnv = {
  ...process.env,
  WINEDEBUG: process.env.WINEDEBUG ?? '-all',
  WINEDLLOVERRIDES: 'mscoree,mshtml=',
};
let server;
let serverExit;
let outputFile;
const serverOutput = () => readFileSync(outputFile, 'utf8');

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
// A limit for a race that must not keep the run alive once the race is decided.
const limit = (ms, value) => new Promise((done) => setTimeout(() => done(value), ms).unref());

async function until(what, check, limit = waitLimitMs) {
  const end = Date.now() + limit;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

async function answersUp() {
  try {
    return (await fetch(`${base}/up`)).status === 200;
  } catch {
    return false;
  }
}

/** A client with a cookie jar that speaks to the server as the page's router does. */
class Client {
  cookies = new Map();
  version = null;

  cookieHeader() {
    return [...this.cookies].map(([name, value]) => `${name}=${value}`).join('; ');
  }

  remember(response) {
    for (const line of response.headers.getSetCookie()) {
      const [pair] = line.split(';');
      const at = pair.indexOf('=');
      this.cookies.set(pair.slice(0, at).trim(), pair.slice(at + 1).trim());
    }
  }

  headers(extra = {}) {
    const token = decodeURIComponent(this.cookies.get('XSRF-TOKEN') ?? '');
    return {
      Cookie: this.cookieHeader(),
      'X-XSRF-TOKEN': token,
      'X-Requested-With': 'XMLHttpRequest',
      ...extra,
    };
  }

  /** Follows redirects by hand so that every hop's cookies are kept. */
  async request(method, path, body, extraHeaders = {}) {
    let url = new URL(path, base);
    for (let hop = 0; hop < 5; hop++) {
      const response = await fetch(url, {
        method,
        redirect: 'manual',
        headers: this.headers({
          Accept: 'text/html, application/xhtml+xml',
          'X-Inertia': 'true',
          ...(this.version ? { 'X-Inertia-Version': this.version } : {}),
          ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
          ...extraHeaders,
        }),
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      this.remember(response);
      if (response.status >= 300 && response.status < 400 && response.headers.get('location')) {
        url = new URL(response.headers.get('location'), url);
        method = 'GET';
        body = undefined;
        continue;
      }
      const text = await response.text();
      let json = null;
      try {
        json = JSON.parse(text);
      } catch {
        // not a page answer
      }
      if (json?.version) this.version = json.version;
      return { status: response.status, json, text: text.slice(0, 2000) };
    }
    throw new Error(`too many redirects from ${path}`);
  }

  /** The first full page load: cookies and the client build's version. */
  async open(path) {
    const response = await fetch(new URL(path, base), { headers: { Accept: 'text/html' } });
    this.remember(response);
    const html = await response.text();
    const page = /<script[^>]*data-page="app"[^>]*>([\s\S]*?)<\/script>/.exec(html)?.[1];
    assert.ok(page, `no page data in ${path}: ${html.slice(0, 300)}`);
    this.version = JSON.parse(page).version;
    return response.status;
  }
}

/** The first object anywhere in `value` for which `match` holds. */
function find(value, match) {
  if (value === null || typeof value !== 'object') return undefined;
  if (!Array.isArray(value) && match(value)) return value;
  for (const child of Object.values(value)) {
    const found = find(child, match);
    if (found) return found;
  }
  return undefined;
}

function noErrors(answer, what) {
  assert.equal(answer.status, 200, `${what}: ${answer.text}`);
  assert.deepEqual(answer.json?.props?.errors ?? {}, {}, `${what}: ${answer.text}`);
}

/** Starts a program under Wine, headless on the data folder, and waits until it answers /up. */
async function start(program, args = []) {
  assert.equal(await answersUp(), false, 'another server answers on port 8787; stop it first');
  // Wine shows the Linux root as drive Z:.
  const windowsData = `Z:${work.replaceAll('/', '\\')}\\data`;
  outputFile = join(work, `output-${Date.now()}.log`);
  const output = openSync(outputFile, 'w');
  server = spawn(wine, [program, ...args], {
    env: { ...wineEnv, BILUMO_HEADLESS: '1', BILUMO_DATA_DIR: windowsData },
    // A file, not a pipe: Wine's helper processes inherit the program's output and outlive it by
    // a while, and an open pipe would hold the test run open until they end.
    stdio: ['ignore', output, output],
  });
  closeSync(output);
  serverExit = new Promise((done) => server.on('exit', (code, signal) => done({ code, signal })));
  const started = Date.now();
  await until(
    'the server to answer /up',
    async () => {
      if (server.exitCode !== null) throw new Error(`the server ended early:\n${serverOutput()}`);
      return answersUp();
    },
    startLimitMs,
  );
  console.log(`# /up answered ${Date.now() - started} ms after start under Wine`);
}

/** Waits for the program to end after `ask` and checks that it ended in order. */
async function endsInOrder(what, ask) {
  ask();
  const { code, signal } = await Promise.race([
    serverExit,
    limit(waitLimitMs, { code: 'still running', signal: null }),
  ]);
  assert.equal(code, 0, `${what}: exit ${code} / ${signal}\n${serverOutput()}`);
  assert.equal(await answersUp(), false, `${what}: the port still answers after the end`);
  const log = readFileSync(join(dataDir, 'bilumo.log'), 'utf8');
  assert.match(log, /serving http:\/\/localhost:8787/);
  assert.doesNotMatch(log, /bilumo: .*(fail|error)/i, log);
}

/** Runs a Wine tool (taskkill, wineboot) in the program's Wine. */
function wineTool(...args) {
  const run = spawnSync(wine, args, { env: wineEnv, stdio: 'ignore', timeout: waitLimitMs });
  assert.equal(run.status, 0, `wine ${args.join(' ')}: ${run.error ?? run.status}`);
}

after(async () => {
  if (server && server.exitCode === null && server.signalCode === null) {
    server.kill('SIGKILL');
    await serverExit;
  }
  rmSync(work, { recursive: true, force: true });
});

test('the windowless program sells and pays an order, with the live event, and ends at log-off', async () => {
  await start(exe);
  const owner = new Client();
  assert.equal(await owner.open('/register'), 200);
  noErrors(
    await owner.request('POST', '/register', {
      business_name: 'Warung Wine',
      name: 'Sari Dewi',
      email: 'sari@example.com',
      password: 'rahasia-123',
    }),
    'registration',
  );

  noErrors(
    await owner.request('POST', '/menu/categories', { name: 'Minuman', color: 'teal' }),
    'new category',
  );
  const menu = await owner.request('GET', '/menu');
  const category = find(menu.json, (o) => o.name === 'Minuman' && Number.isInteger(o.id));
  assert.ok(category, `no category in the menu page: ${menu.text}`);
  noErrors(
    await owner.request('POST', '/menu/items', {
      category_id: category.id,
      name: 'Es Teh',
      description: '',
      price: 8000,
      is_active: true,
      variants: [],
      modifier_group_ids: [],
    }),
    'new item',
  );

  const pos = await owner.request('GET', '/pos');
  assert.equal(pos.status, 200, pos.text);
  const item = find(pos.json, (o) => o.name === 'Es Teh' && Number.isInteger(o.id));
  assert.ok(item, `the new item is not on the register: ${pos.text}`);
  const source = find(pos.json, (o) => o.code === 'walk_in' && Number.isInteger(o.id));
  assert.ok(source, 'no walk-in order source on the register');
  const outletId = Number(/outlets\.(\d+)\.orders/.exec(JSON.stringify(pos.json))?.[1]);
  assert.ok(outletId > 0, 'the register names no live channel');

  // The live client, as a tablet's page would connect: through /live on the HTTP port.
  const events = [];
  const pusher = new Pusher('bilumo', {
    cluster: 'bilumo',
    wsHost: '127.0.0.1',
    wsPort: 8787,
    wsPath: '/live',
    forceTLS: false,
    enabledTransports: ['ws'],
    channelAuthorization: {
      customHandler: ({ socketId, channelName }, callback) => {
        fetch(`${base}/broadcasting/auth`, {
          method: 'POST',
          headers: owner.headers({
            'Content-Type': 'application/json',
            Accept: 'application/json',
          }),
          body: JSON.stringify({ socket_id: socketId, channel_name: channelName }),
        })
          .then(async (response) => {
            if (response.status !== 200) throw new Error(`auth ${response.status}`);
            callback(null, await response.json());
          })
          .catch((error) => callback(error, null));
      },
    },
  });
  try {
    const channel = pusher.subscribe(`private-outlets.${outletId}.orders`);
    const subscribed = new Promise((done, fail) => {
      channel.bind('pusher:subscription_succeeded', done);
      channel.bind('pusher:subscription_error', (status) =>
        fail(new Error(`subscription refused: ${JSON.stringify(status)}`)),
      );
    });
    channel.bind_global((event, payload) => {
      if (!event.startsWith('pusher')) events.push({ event, payload });
    });
    const timedOut = Symbol('timed out');
    assert.notEqual(
      await Promise.race([subscribed, limit(waitLimitMs, timedOut)]),
      timedOut,
      'the live subscription did not succeed',
    );

    noErrors(
      await owner.request('POST', '/orders', {
        type: 'takeaway',
        table_number: '',
        source_id: source.id,
        customer_name: '',
        customer_whatsapp: null,
        delivery: { ref: '', driver_name: '', driver_plate: '' },
        items: [
          { item_id: item.id, variant_id: null, modifier_option_ids: [], quantity: 2, note: '' },
        ],
        discount: null,
        expected_total: 16000,
        payment: null,
      }),
      'placing the order',
    );
    const placed = await until('the live OrderPlaced event', () =>
      events.find((e) => e.event === 'OrderPlaced'),
    );
    const orderId = placed.payload.order_id;
    assert.ok(Number.isInteger(orderId), JSON.stringify(placed));

    noErrors(
      await owner.request('POST', `/orders/${orderId}/payments`, {
        method: 'cash',
        method_detail: '',
        amount: 16000,
        amount_received: 20000,
        reference: '',
      }),
      'paying the order',
    );
    await until('the live event of the payment', () =>
      events.find((e) => e.event === 'OrderUpdated' && e.payload.order_id === orderId),
    );
    const list = await owner.request('GET', '/orders');
    const order = find(list.json, (o) => o.id === orderId && 'payment_status' in o);
    assert.equal(order?.payment_status, 'paid', `the order is not paid: ${list.text}`);
  } finally {
    pusher.disconnect();
  }

  // Without a console, log-off reaches it only as WM_QUERYENDSESSION/WM_ENDSESSION to its hidden
  // window; Wine's end of session sends exactly those.
  await endsInOrder('log-off', () => wineTool('wineboot', '--end-session'));
});

test('the windowless program ends in order when taskkill asks it to', async () => {
  await start(exe);
  // Without /F taskkill sends WM_CLOSE to the program's top-level windows.
  await endsInOrder('taskkill', () => wineTool('taskkill', '/IM', 'bilumo.exe'));
});

test('the console tool serves with its log on the console and ends at Ctrl+C', async () => {
  await start(consoleExe, ['serve']);
  assert.match(serverOutput(), /bilumo 1\.0\.0: serving http:\/\/localhost:8787/);
  // An interrupt reaches a console program as its Ctrl+C event.
  await endsInOrder('Ctrl+C', () => server.kill('SIGINT'));
});
