/* global process, console, setTimeout, clearTimeout */
// Shared by the broadcast peer scripts: real pusher-js subscribers and the real server SDK as the
// publisher, pointed at the server under test. Usage of every script: node <script> <port> <secret>.
import Pusher from 'pusher-js';
import PusherServer from 'pusher';

export const port = Number(process.argv[2]);
export const secret = process.argv[3];
if (!port || !secret) {
  console.error('usage: node <script> <port> <secret>');
  process.exit(2);
}

export const sdk = new PusherServer({
  appId: 'bilumo',
  key: 'bilumo',
  secret,
  host: '127.0.0.1',
  port,
  useTLS: false,
  timeout: 2000,
});

// A pusher-js client configured as the shop's pages are, signing its channels with the SDK (the
// web server's route is not part of these tests). `sign` may be replaced to forge signatures.
export function subscriber(
  sign = (socketId, channel) => sdk.authorizeChannel(socketId, channel),
  key = 'bilumo',
) {
  const client = new Pusher(key, {
    cluster: 'mt1',
    wsHost: '127.0.0.1',
    wsPort: port,
    forceTLS: false,
    enabledTransports: ['ws'],
    channelAuthorization: {
      customHandler: ({ socketId, channelName }, callback) =>
        callback(null, sign(socketId, channelName)),
    },
  });
  client.received = [];
  client.bind_global((event, data) => {
    if (!event.startsWith('pusher')) client.received.push({ event, data });
  });
  return client;
}

export function fail(message) {
  console.error(`FAIL: ${message}`);
  process.exit(1);
}

export function check(condition, message) {
  if (!condition) fail(message);
  console.log(`ok - ${message}`);
}

// Resolves once `test()` holds, polling; fails the script after `limit` ms.
export function until(test, what, limit = 10000) {
  return new Promise((resolve) => {
    const started = Date.now();
    const poll = () => {
      if (test()) return resolve();
      if (Date.now() - started > limit) return fail(`timed out waiting for ${what}`);
      setTimeout(poll, 10);
    };
    poll();
  });
}

// Resolves with the first emission of `event` on a pusher-js channel or connection.
export function once(emitter, event, what, limit = 10000) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => fail(`timed out waiting for ${what}`), limit);
    const handler = (data) => {
      clearTimeout(timer);
      emitter.unbind(event, handler);
      resolve(data);
    };
    emitter.bind(event, handler);
  });
}

export function connected(client) {
  if (client.connection.state === 'connected') return Promise.resolve();
  return once(client.connection, 'connected', 'the connection');
}

// Every script gets a hard limit, so a hung peer fails instead of stalling the suite.
setTimeout(() => fail('the script took too long'), 60000).unref();
