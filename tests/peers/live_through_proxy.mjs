/* global process, console, setTimeout, URLSearchParams, Buffer */
// A signed-in browser's live-update client, as the shop's pages configure it: pusher-js connects to
// the web port under /live and authorises its private channel at /broadcasting/auth with the
// session cookie (pusher-js itself refuses to send cookies from Node, hence the custom handler).
// Usage: node live_through_proxy.mjs <web port> <cookie header> <channel> <expect: receive|refuse>
// Prints one JSON line per step; exits 0 when the expectation held.
import http from 'node:http';
import Pusher from 'pusher-js';

const [port, cookie, channelName, expectation] = [
  Number(process.argv[2]),
  process.argv[3],
  process.argv[4],
  process.argv[5],
];

function say(what) {
  console.log(JSON.stringify(what));
}

function authorize(socketId, channel, callback) {
  const body = new URLSearchParams({ socket_id: socketId, channel_name: channel }).toString();
  const request = http.request(
    {
      host: '127.0.0.1',
      port,
      path: '/broadcasting/auth',
      method: 'POST',
      headers: {
        Cookie: cookie,
        Accept: 'application/json',
        'Content-Type': 'application/x-www-form-urlencoded',
        'Content-Length': Buffer.byteLength(body),
      },
    },
    (response) => {
      let text = '';
      response.on('data', (chunk) => (text += chunk));
      response.on('end', () => {
        if (response.statusCode !== 200) {
          say({ auth: response.statusCode });
          callback(new Error(`auth ${response.statusCode}`), null);
          return;
        }
        callback(null, JSON.parse(text));
      });
    },
  );
  request.on('error', (error) => callback(error, null));
  request.end(body);
}

const client = new Pusher('bilumo', {
  cluster: 'mt1',
  wsHost: '127.0.0.1',
  wsPort: port,
  wsPath: '/live',
  forceTLS: false,
  enabledTransports: ['ws'],
  channelAuthorization: {
    customHandler: ({ socketId, channelName: channel }, callback) =>
      authorize(socketId, channel, callback),
  },
});

setTimeout(() => {
  say({ timeout: true });
  process.exit(1);
}, 15000);

const channel = client.subscribe(channelName);
channel.bind('pusher:subscription_succeeded', () => {
  say({ subscribed: true, socket_id: client.connection.socket_id });
  if (expectation === 'refuse') process.exit(1);
});
channel.bind('pusher:subscription_error', (error) => {
  say({ refused: error.status ?? true });
  process.exit(expectation === 'refuse' ? 0 : 1);
});
channel.bind_global((event, data) => {
  if (event.startsWith('pusher')) return;
  say({ event, data });
  process.exit(expectation === 'receive' ? 0 : 1);
});
