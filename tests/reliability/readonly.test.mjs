// The database folder turns read-only underneath the running server while cashiers place orders
// (writes fail with EROFS, as on a file system remounted read-only; readonly_shim.c is preloaded
// into the real binary for this): each order is refused with the error page and leaves nothing
// behind, pages still open from what is stored, and once the folder is writable again the same
// running server places orders again, on the connections it opened during the fault as well.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  Browser,
  addItem,
  addStaff,
  dataFolder,
  registerOwner,
  sourceId,
  sql,
  startServer,
  stopServer,
  placeOne,
} from './server.mjs';

let compiler = true;
try {
  execFileSync('cc', ['--version'], { stdio: 'ignore' });
} catch {
  compiler = false;
}
const skip = compiler ? false : 'needs a C compiler (cc) to build the read-only shim';
const folder = dataFolder();
const data = folder.data;
const flag = join(folder.root, 'read-only');
const log = [];
let server;
let cashiers = [];
let tea = 0;
let walkIn = 0;

function buildShim() {
  const shim = join(folder.root, 'readonly_shim.so');
  execFileSync('cc', [
    '-shared',
    '-fPIC',
    '-O2',
    '-o',
    shim,
    join(import.meta.dirname, 'readonly_shim.c'),
    '-ldl',
  ]);
  return shim;
}

before(async () => {
  if (skip) return;
  mkdirSync(join(data, 'database'), { recursive: true });
  server = await startServer(data, log, {
    LD_PRELOAD: buildShim(),
    BILUMO_READONLY_DIR: realpathSync(join(data, 'database')),
    BILUMO_READONLY_FLAG: flag,
  });
  await registerOwner();
  tea = addItem(data, 'Es Teh', 9000);
  walkIn = sourceId(data, 'walk_in');
  addStaff(data, 'Kasir', 'kasir@example.com', 'cashier');
  // One session each: a page after placing shows that session's own flash.
  cashiers = Array.from({ length: 6 }, () => new Browser());
  for (const cashier of cashiers) await cashier.signIn('kasir@example.com', 'rahasia-123');
});

after(async () => {
  if (server) await stopServer(server);
  folder.dispose();
});

/** Places one order with a unique note; answers 'placed', or the failed answer. */
function place(note, cashier = cashiers[0]) {
  return placeOne(cashier, { source: walkIn, item: tea, price: 9000 }, note);
}

const stored = (note) => sql(data, `SELECT count(*) FROM orders WHERE note = '${note}';`);

/** The application's own log, where a refused write must be reported. */
function applicationLog() {
  const logs = join(data, 'storage', 'logs');
  return readdirSync(logs)
    .map((name) => readFileSync(join(logs, name), 'utf8'))
    .join('');
}

/** No order without its round, line and created event; the day's numbers are unique. */
function assertWhole(what) {
  assert.equal(sql(data, 'PRAGMA integrity_check;'), 'ok', what);
  const partial = sql(
    data,
    `SELECT id FROM orders o WHERE NOT EXISTS (SELECT 1 FROM order_rounds r WHERE r.order_id = o.id)
       OR NOT EXISTS (SELECT 1 FROM order_items i WHERE i.order_id = o.id)
       OR NOT EXISTS (SELECT 1 FROM order_events e WHERE e.order_id = o.id AND e.type = 'created');`,
  );
  assert.equal(partial, '', `${what}: orders stored in part`);
  assert.equal(
    sql(data, 'SELECT count(*) - count(DISTINCT business_date || number) FROM orders;'),
    '0',
    `${what}: repeated numbers`,
  );
}

test(
  'a read-only database refuses orders cleanly and the server recovers when it is writable again',
  { skip },
  async () => {
    assert.equal(await place('before'), 'placed');
    writeFileSync(flag, '');
    // Several at once, so the server also opens connections while the folder is read-only.
    const notes = Array.from({ length: 6 }, (_, i) => `read-only-${i}`);
    const answers = await Promise.all(notes.map((note, i) => place(note, cashiers[i])));
    answers.forEach((answer, i) => {
      assert.notEqual(answer, 'placed', `order ${i} placed on a read-only database`);
      assert.equal(answer.status, 500, `order ${i}: ${answer.status} ${answer.text.slice(0, 200)}`);
      assert.equal(answer.json?.component, 'Error', `order ${i}: the error page`);
      assert.equal(stored(notes[i]), '0', `order ${i} stored in part`);
    });
    // Reading goes on: the register still opens, with what was stored before.
    const register = await cashiers[0].get('/pos');
    assert.equal(register.status, 200, 'the register on a read-only database');
    assert.equal(register.json?.component, 'Pos');
    rmSync(flag);
    assertWhole('after the read-only database');
    assert.match(
      applicationLog(),
      /readonly database|disk I\/O error/,
      'the refused writes are logged',
    );

    for (let i = 0; i < 3; i++) {
      assert.equal(await place(`after-${i}`), 'placed', `order ${i} once writable again`);
    }
    // At once again, so every connection of the pool takes one.
    const again = Array.from({ length: 6 }, (_, i) => `after-together-${i}`);
    const placed = await Promise.all(again.map((note, i) => place(note, cashiers[i])));
    placed.forEach((answer, i) =>
      assert.equal(
        answer,
        'placed',
        `order ${i} at once after the fault: ${answer.status} ${answer.text?.slice(0, 200)}`,
      ),
    );
    assert.equal(sql(data, "SELECT count(*) FROM orders WHERE note LIKE 'after%';"), '9');
    assertWhole('once writable again');
  },
);
