/* global process, Buffer */
// A raw WebSocket client that stops reading is cut off; a pusher-js client on the same channel
// keeps receiving every event meanwhile.
import WebSocket from 'ws';
import { check, connected, fail, once, port, sdk, subscriber, until } from './broadcast_common.mjs';

const channel = 'private-outlets.3.orders';
// More than the loopback's socket buffers hold, which grow to several megabytes here; batches of
// six events of 9 KB keep each request under the server's body limit.
const batches = 700;
const perBatch = 6;
const events = batches * perBatch;
const pad = 'x'.repeat(9000);

const slow = new WebSocket(`ws://127.0.0.1:${port}/app/bilumo?protocol=7&client=raw&version=1`);
const messages = [];
let waiting = null;
slow.on('message', (raw) => {
  messages.push(JSON.parse(Buffer.from(raw).toString()));
  if (waiting) waiting();
});
const next = (event) =>
  new Promise((resolve) => {
    const look = () => {
      const found = messages.find((m) => m.event === event);
      if (found) {
        waiting = null;
        resolve(found);
      }
    };
    waiting = look;
    look();
  });
const established = await next('pusher:connection_established');
const socketId = JSON.parse(established.data).socket_id;
slow.send(
  JSON.stringify({
    event: 'pusher:subscribe',
    data: { channel, auth: sdk.authorizeChannel(socketId, channel).auth },
  }),
);
await next('pusher_internal:subscription_succeeded');
const closed = new Promise((resolve) => slow.on('close', (code) => resolve(code)));
slow.pause(); // stops reading: the kernel buffers fill, then the server's outbox

const fast = subscriber();
await connected(fast);
await once(fast.subscribe(channel), 'pusher:subscription_succeeded', 'the fast subscriber');

for (let batch = 0; batch < batches; batch++) {
  const items = [];
  for (let j = 0; j < perBatch; j++) {
    items.push({ channel, name: 'Bulk', data: { i: batch * perBatch + j, pad } });
  }
  try {
    await sdk.triggerBatch(items);
  } catch (error) {
    fail(`publishing batch ${batch}: ${error.message}`);
  }
}
await until(() => fast.received.length === events, `all ${events} events at the fast subscriber`);
check(
  fast.received.every((e, i) => e.data.i === i),
  'the fast subscriber received every event in order',
);

slow.resume();
const code = await closed;
const bulk = messages.filter((m) => m.event === 'Bulk').length;
check(bulk < events, `the slow consumer was cut off after ${bulk} of ${events} events`);
check(code === 4100, `it was closed with ${code}, a code pusher-js reconnects after`);

fast.disconnect();
process.exit(0);
