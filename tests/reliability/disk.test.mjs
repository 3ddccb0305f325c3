// The data folder on a small tmpfs of its own, filled to the last byte while a cashier places
// orders: each refused order fails with the error page and leaves nothing behind, and once space
// returns the same running server places orders again.
// Needs root and a private mount namespace (scripts/reliability.sh provides one); skips otherwise.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  Browser,
  addItem,
  addStaff,
  registerOwner,
  sourceId,
  sql,
  startServer,
  stopServer,
  placeOne,
} from './server.mjs';

const usable = process.env.BILUMO_RELIABILITY_MOUNTNS === '1';
const skip = usable
  ? false
  : 'needs root and a private mount namespace (run scripts/reliability.sh as root)';
const mountPoint = usable ? mkdtempSync(join(tmpdir(), 'bilumo-disk-')) : '';
const data = join(mountPoint, 'data');
const filler = join(mountPoint, 'filler');
let server;
let cashier;
let tea = 0;
let walkIn = 0;

before(async () => {
  if (!usable) return;
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=24m', 'tmpfs', mountPoint]);
  server = await startServer(data);
  await registerOwner();
  tea = addItem(data, 'Es Teh', 9000);
  walkIn = sourceId(data, 'walk_in');
  addStaff(data, 'Kasir', 'kasir@example.com', 'cashier');
  cashier = new Browser();
  await cashier.signIn('kasir@example.com', 'rahasia-123');
});

after(async () => {
  if (!usable) return;
  if (server) await stopServer(server);
  execFileSync('umount', ['-l', mountPoint]);
  rmSync(mountPoint, { recursive: true, force: true });
});

/** Places one order with a unique note; answers 'placed', or the failed answer. */
function place(note) {
  return placeOne(cashier, { source: walkIn, item: tea, price: 9000 }, note);
}

/** Fills the file system to the last byte. */
function fillDisk() {
  const file = openSync(filler, 'w');
  const block = Buffer.alloc(64 * 1024, 1);
  try {
    for (;;) writeSync(file, block);
  } catch (error) {
    if (error.code !== 'ENOSPC') throw error;
  }
  // The last partial block too.
  try {
    for (;;) writeSync(file, Buffer.alloc(512, 1));
  } catch (error) {
    if (error.code !== 'ENOSPC') throw error;
  } finally {
    closeSync(file);
  }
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

function assertRefusal(answer, note, what) {
  assert.equal(answer.status, 500, `${what}: ${answer.status} ${answer.text.slice(0, 200)}`);
  assert.equal(answer.json?.component, 'Error', `${what}: the error page`);
  assert.equal(
    sql(data, `SELECT count(*) FROM orders WHERE note = '${note}';`),
    '0',
    `${what}: ${note} stored`,
  );
}

test(
  'a full disk refuses orders cleanly and the server recovers when space returns',
  { skip },
  async () => {
    assert.equal(await place('before'), 'placed');
    fillDisk();
    // The write-ahead log may still have room from earlier transactions; keep placing until the
    // disk is really in the way.
    let refused = 0;
    let placedWhileFull = 0;
    for (let i = 0; i < 400 && refused < 3; i++) {
      const answer = await place(`full-${i}`);
      if (answer === 'placed') placedWhileFull++;
      else {
        assertRefusal(answer, `full-${i}`, `order ${i} on a full disk`);
        refused++;
      }
    }
    assert.ok(refused > 0, `no order was refused on a full disk (${placedWhileFull} placed)`);
    rmSync(filler);
    assertWhole('after the full disk');
    for (let i = 0; i < 3; i++)
      assert.equal(await place(`after-full-${i}`), 'placed', 'placing once space returned');
    assertWhole('after space returned');
    console.log(
      `disk: ${placedWhileFull} placed and ${refused} refused while full, then placed again`,
    );
  },
);
