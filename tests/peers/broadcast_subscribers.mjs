/* global process, setTimeout */
// Fan-out, exclusion, batches, a forged signature and a reconnect, seen by real pusher-js clients.
import { check, connected, once, sdk, subscriber, until } from './broadcast_common.mjs';

const orders3 = 'private-outlets.3.orders';
const orders4 = 'private-outlets.4.orders';

const a = subscriber();
const b = subscriber();
const c = subscriber();
await Promise.all([a, b, c].map(connected));
const subscribed = [
  once(a.subscribe(orders3), 'pusher:subscription_succeeded', 'a on outlet 3'),
  once(b.subscribe(orders3), 'pusher:subscription_succeeded', 'b on outlet 3'),
  once(c.subscribe(orders4), 'pusher:subscription_succeeded', 'c on outlet 4'),
];
await Promise.all(subscribed);
check(/^\d+\.\d+$/.test(a.connection.socket_id), 'socket ids look like N.M');

// The change made from a's browser reaches b, not a and not the other outlet.
const placed = { order_id: 12, number: 105 };
await sdk.trigger(orders3, 'OrderPlaced', placed, { socket_id: a.connection.socket_id });
await sdk.trigger(orders3, 'OrderUpdated', { order_id: 12, number: 105 });
await sdk.triggerBatch([
  { channel: orders3, name: 'ItemsAdded', data: { order_id: 12, number: 105, round: 2 } },
  {
    channel: orders3,
    name: 'OrderCancelled',
    data: { order_id: 12, number: 105, reason: 'customer left' },
  },
]);
await sdk.trigger(orders4, 'Barrier', {});
await until(
  () => b.received.length === 4 && a.received.length === 3 && c.received.length === 1,
  'deliveries',
);
const names = (client) => client.received.map((e) => e.event).join(',');
check(names(b) === 'OrderPlaced,OrderUpdated,ItemsAdded,OrderCancelled', `b received ${names(b)}`);
check(
  names(a) === 'OrderUpdated,ItemsAdded,OrderCancelled',
  `the excluded sender received ${names(a)}`,
);
check(names(c) === 'Barrier', `outlet 4 received ${names(c)}`);
check(JSON.stringify(b.received[0].data) === JSON.stringify(placed), 'data arrives as published');
check(b.received[3].data.reason === 'customer left', 'the cancel reason arrives as published');

// A forged signature is refused on the channel; the connection stays usable.
const forger = subscriber(() => ({ auth: `bilumo:${'0'.repeat(64)}` }));
await connected(forger);
const refused = await once(forger.subscribe(orders3), 'pusher:subscription_error', 'the refusal');
check(refused.status === 401, `a forged signature is refused with status ${refused.status}`);
await sdk.trigger(orders3, 'OrderUpdated', { order_id: 13, number: 106 });
const lobby = forger.subscribe('lobby');
await once(lobby, 'pusher:subscription_succeeded', 'the public channel after a refusal');
await sdk.trigger('lobby', 'Hello', { n: 1 });
await until(() => forger.received.length > 0, 'the event on the public channel');
check(
  names(forger) === 'Hello',
  `after the refusal it still receives, and only what it may (${names(forger)})`,
);
check(forger.connection.state === 'connected', 'the refused client stays connected');

// The server closes a's connection (a message over its size limit); pusher-js reconnects with a
// new socket id, subscribes again and gets the next event, also one naming its old id.
const oldId = a.connection.socket_id;
const resubscribed = once(
  a.channel(orders3),
  'pusher:subscription_succeeded',
  'the resubscription',
  15000,
);
a.send_event('client-big', { pad: 'x'.repeat(20000) }, orders3);
await resubscribed;
check(a.connection.socket_id !== oldId, 'a reconnected with a new socket id');
a.received.length = 0;
await sdk.trigger(orders3, 'OrderUpdated', { order_id: 14, number: 107 }, { socket_id: oldId });
await until(() => a.received.length === 1, 'the event after reconnecting');
check(a.received[0].data.order_id === 14, 'the old socket id excludes nobody');

// A wrong application key is refused for good: pusher-js stops instead of retrying.
const stranger = subscriber(undefined, 'not-bilumo');
const states = [];
stranger.connection.bind('state_change', ({ current }) => states.push(current));
await until(() => states.includes('disconnected'), 'the refusal of a wrong key');
await new Promise((resolve) => setTimeout(resolve, 1500));
check(
  stranger.connection.state === 'disconnected' &&
    states.filter((s) => s === 'connecting').length <= 1,
  `a wrong key ends disconnected without retrying (${states.join(' -> ')})`,
);

for (const client of [a, b, c, forger, stranger]) client.disconnect();
process.exit(0);
