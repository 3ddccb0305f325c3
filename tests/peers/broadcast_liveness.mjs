/* global process, Buffer, setTimeout */
// Run against a server whose activity timeout, grace and pong timeout are 1 s, 0 s and 1 s.
// A raw client that never answers pings is dropped; an idle pusher-js client stays connected.
import WebSocket from 'ws';
import { check, connected, port, subscriber } from './broadcast_common.mjs';

const silent = new WebSocket(`ws://127.0.0.1:${port}/app/bilumo?protocol=7&client=raw&version=1`, {
  autoPong: false,
});
const seen = [];
silent.on('message', (raw) => seen.push(JSON.parse(Buffer.from(raw).toString()).event));
const closed = new Promise((resolve) => silent.on('close', (code) => resolve(code)));

const idle = subscriber();
await connected(idle);
const id = idle.connection.socket_id;
const activity = idle.connection.activityTimeout;

const code = await closed;
check(seen.includes('pusher:ping'), `the silent client was pinged (${seen.join(',')})`);
check(code === 4201, `then closed with ${code}, after which pusher-js would reconnect at once`);

await new Promise((resolve) => setTimeout(resolve, 4000));
check(activity === 1000, `pusher-js took the advertised activity timeout (${activity} ms)`);
check(
  idle.connection.state === 'connected' && idle.connection.socket_id === id,
  'an idle pusher-js client stays connected with its socket id over several timeouts',
);
idle.disconnect();
process.exit(0);
