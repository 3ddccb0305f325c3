// The real binary killed with SIGKILL at random moments while several cashiers place and pay
// orders over HTTP, then started again on the same data folder: the database stays sound, every
// order a cashier saw confirmed is there whole with its payment, no order is half stored, the
// numbering goes on without a repeat and the live-update server answers again.
// BILUMO_CRASH_ROUNDS (default 10) and BILUMO_SEED choose the run.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import WebSocket from 'ws';
import {
  Browser,
  addItem,
  addStaff,
  dataFolder,
  random,
  registerOwner,
  sourceId,
  sql,
  startServer,
  stopServer,
} from './server.mjs';

const rounds = Number(process.env.BILUMO_CRASH_ROUNDS ?? 10);
const seed = Number(process.env.BILUMO_SEED ?? 24);
const clients = 4;
const folder = dataFolder();
const log = [];
let server;
const prices = {};
let walkIn = 0;
const cashiers = [];

before(async () => {
  server = await startServer(folder.data, log);
  await registerOwner();
  prices.coffee = addItem(folder.data, 'Kopi Susu', 18000);
  prices.tea = addItem(folder.data, 'Es Teh', 9000);
  walkIn = sourceId(folder.data, 'walk_in');
  for (let i = 0; i < clients; i++) {
    addStaff(folder.data, `Kasir ${i}`, `kasir${i}@example.com`, 'cashier');
    const browser = new Browser();
    await browser.signIn(`kasir${i}@example.com`, 'rahasia-123');
    cashiers.push(browser);
  }
});

after(async () => {
  if (server) await stopServer(server);
  folder.dispose();
});

/** One handshake of a Pusher client on `url`: true when the server greets it. */
function handshake(url) {
  return new Promise((resolve) => {
    const socket = new WebSocket(url);
    const timer = setTimeout(() => (socket.terminate(), resolve(false)), 10_000);
    socket.on('message', (data) => {
      const event = JSON.parse(String(data)).event;
      clearTimeout(timer);
      socket.close();
      resolve(event === 'pusher:connection_established');
    });
    socket.on('error', () => (clearTimeout(timer), resolve(false)));
  });
}

/** Whether the live-update server greets a client within a few attempts (a busy machine). */
async function liveAnswers(url) {
  for (let attempt = 0; attempt < 5; attempt++) {
    if (await handshake(url)) return true;
    await sleep(500);
  }
  return false;
}

/**
 * One cashier placing orders until the server goes away. Each order carries a unique note; it
 * counts as confirmed only once the page after the redirect showed it as placed (what the
 * cashier sees). Answers the confirmed orders: {note, coffee, tea, paid, id}.
 */
async function cashierLoop(browser, client, round, draw) {
  const confirmed = [];
  for (let sequence = 0; ; sequence++) {
    const coffee = draw.int(1, 3);
    const tea = draw.int(0, 2);
    const total = coffee * 18000 + tea * 9000;
    const items = [{ item_id: prices.coffee, quantity: coffee }];
    if (tea) items.push({ item_id: prices.tea, quantity: tea });
    const payNow = draw() < 0.4;
    const note = `c${client}-r${round}-${sequence}`;
    try {
      const placed = await browser.post(
        '/orders',
        {
          type: 'takeaway',
          source_id: walkIn,
          items,
          note,
          expected_total: total,
          payment: payNow ? { method: 'cash', amount: total, amount_received: total + 2000 } : null,
        },
        { headers: { Referer: 'http://127.0.0.1:8787/orders' }, timeout: 10_000 },
      );
      assert.ok(
        placed.status === 303 || placed.status === 302,
        `placing answered ${placed.status}: ${placed.text.slice(0, 200)}`,
      );
      const page = await browser.get(placed.location, { timeout: 10_000 });
      const order = page.json?.flash?.placedOrder;
      assert.ok(
        order,
        `no placed order after the redirect to ${placed.location}: ${page.status} ${page.text.slice(0, 300)}`,
      );
      const entry = { note, coffee, tea, paid: payNow, id: order.id, total };
      confirmed.push(entry);
      if (!payNow && draw() < 0.5) {
        entry.paid = 'unknown'; // until the cashier sees it confirmed
        const paid = await browser.post(
          `/orders/${order.id}/payments`,
          { method: 'qris', amount: total },
          { headers: { Referer: 'http://127.0.0.1:8787/orders' }, timeout: 10_000 },
        );
        const after = await browser.get(paid.location, { timeout: 10_000 });
        assert.ok(
          after.json?.flash?.paidOrder,
          `payment of ${note} refused: ${after.text.slice(0, 300)}`,
        );
        entry.paid = true;
      }
    } catch (error) {
      if (error instanceof assert.AssertionError) throw error;
      return confirmed; // the server was killed under this request
    }
  }
}

function checkDatabase(confirmed, round) {
  const data = folder.data;
  assert.equal(sql(data, 'PRAGMA integrity_check;'), 'ok', `integrity after round ${round}`);
  assert.equal(sql(data, 'PRAGMA foreign_key_check;'), '', `foreign keys after round ${round}`);
  // Nothing half stored: every order has round 1, its created event and lines that add up.
  const partial = sql(
    data,
    `SELECT o.id FROM orders o WHERE
       NOT EXISTS (SELECT 1 FROM order_rounds r WHERE r.order_id = o.id AND r.number = 1)
       OR NOT EXISTS (SELECT 1 FROM order_events e WHERE e.order_id = o.id AND e.type = 'created')
       OR o.subtotal != (SELECT coalesce(sum(line_total), -1) FROM order_items i WHERE i.order_id = o.id)
       OR (o.payment_status = 'paid') != EXISTS (SELECT 1 FROM payments p WHERE p.order_id = o.id)
       OR (o.payment_status = 'paid' AND o.total != (SELECT sum(amount) FROM payments p
            WHERE p.order_id = o.id AND p.status = 'succeeded'))
       OR (SELECT count(*) FROM payments p WHERE p.order_id = o.id) !=
          (SELECT count(*) FROM order_events e WHERE e.order_id = o.id AND e.type = 'payment_recorded');`,
  );
  assert.equal(partial, '', `orders stored in part after round ${round}`);
  const repeated = sql(
    data,
    `SELECT outlet_id, business_date, number FROM orders
     GROUP BY outlet_id, business_date, number HAVING count(*) > 1;`,
  );
  assert.equal(repeated, '', `repeated numbers after round ${round}`);
  // One query for every order, so the check stays cheap as the orders pile up over the rounds.
  const stored = new Map(
    sql(
      data,
      `SELECT o.note, o.id, o.payment_status, o.total,
              (SELECT group_concat(item_name || 'x' || quantity, ',') FROM
                 (SELECT item_name, quantity FROM order_items WHERE order_id = o.id ORDER BY id))
       FROM orders o;`,
    )
      .split('\n')
      .map((line) => {
        const [note, ...rest] = line.split('|');
        return [note, rest.join('|')];
      }),
  );
  for (const entry of confirmed) {
    const row = stored.get(entry.note) ?? `(order ${entry.note} missing)`;
    const lines = [
      ...(entry.coffee ? [`Kopi Susux${entry.coffee}`] : []),
      ...(entry.tea ? [`Es Tehx${entry.tea}`] : []),
    ].join(',');
    const status = entry.paid === 'unknown' ? row.split('|')[1] : entry.paid ? 'paid' : 'unpaid';
    assert.equal(
      row,
      `${entry.id}|${status}|${entry.total}|${lines}`,
      `confirmed order ${entry.note} after round ${round}`,
    );
  }
}

test(
  `${rounds} rounds of SIGKILL while placing and paying`,
  { timeout: rounds * 60_000 },
  async () => {
    const draw = random(seed);
    const confirmed = [];
    let kills = 0;
    for (let round = 0; round < rounds; round++) {
      await fetch('http://127.0.0.1:8787/desktop/alive').catch(() => {});
      const loops = cashiers.map((browser, client) =>
        cashierLoop(browser, client, round, random(seed * 1000 + round * 10 + client)),
      );
      // Past the first few requests, so the kill lands amid placing, paying and committing.
      await sleep(draw.int(200, 1500));
      await stopServer(server, 'SIGKILL');
      kills++;
      for (const list of await Promise.all(loops)) confirmed.push(...list);
      assert.equal(
        sql(folder.data, 'PRAGMA integrity_check;'),
        'ok',
        `integrity right after kill ${round}`,
      );

      server = await startServer(folder.data, log);
      checkDatabase(confirmed, round);
      assert.ok(
        await liveAnswers('ws://127.0.0.1:8788/app/bilumo?protocol=7'),
        'broadcast server back',
      );
      assert.ok(
        await liveAnswers('ws://127.0.0.1:8787/live/app/bilumo?protocol=7'),
        'live proxy back',
      );

      // The next order continues the day's numbering.
      const [lastDate, lastNumber] = sql(
        folder.data,
        `SELECT business_date, max(number) FROM orders
       WHERE business_date = (SELECT business_date FROM orders ORDER BY id DESC LIMIT 1);`,
      ).split('|');
      const placed = await cashiers[0].post(
        '/orders',
        {
          type: 'takeaway',
          source_id: walkIn,
          items: [{ item_id: prices.tea, quantity: 1 }],
          note: `after-${round}`,
          expected_total: 9000,
        },
        { headers: { Referer: 'http://127.0.0.1:8787/orders' } },
      );
      const page = await cashiers[0].get(placed.location);
      const order = page.json?.flash?.placedOrder;
      assert.ok(order, `placing after restart ${round}: ${page.text.slice(0, 300)}`);
      confirmed.push({
        note: `after-${round}`,
        coffee: 0,
        tea: 1,
        paid: false,
        id: order.id,
        total: 9000,
      });
      // (Unless the business day turned over in between, which starts the numbering again.)
      if (order.business_date === lastDate) {
        assert.equal(order.number, Number(lastNumber) + 1, `numbering after restart ${round}`);
      }
    }
    const stored = Number(sql(folder.data, 'SELECT count(*) FROM orders;'));
    console.log(
      `crash: seed ${seed}, ${kills} kills, ${confirmed.length} confirmed orders, ${stored} stored`,
    );
    assert.ok(stored >= confirmed.length);
  },
);
