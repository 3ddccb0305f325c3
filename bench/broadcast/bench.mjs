/* global process, console, Buffer, setTimeout, URL */
// Broadcast server figures, measured side by side in one run on this machine:
//   - publish-to-receive latency (HTTP Events API in, WebSocket out) for 1, 100 and 1,000
//     subscribers of one channel, next to a bare WebSocket echo round trip (node's ws on both ends);
//   - Events API throughput, one request at a time and eight at a time;
//   - server memory per idle connection at 10,000 connections (RSS delta / connections).
// Usage: node bench/broadcast/bench.mjs <port> <secret> <server pid>
// The DISABLED_BenchBroadcast test in tests/peers starts a server and runs this against it.
import { createHash, createHmac } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { fork } from 'node:child_process';
import http from 'node:http';
import { availableParallelism } from 'node:os';
import { performance } from 'node:perf_hooks';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import WebSocket, { WebSocketServer } from 'ws';

// Absolute milliseconds, comparable between this script's threads.
const now = () => performance.timeOrigin + performance.now();

const [port, secret, pid] = isMainThread
  ? [Number(process.argv[2]), process.argv[3], process.argv[4]]
  : [workerData.port, 'unused', 'worker'];
if (process.argv[2] === '--echo-server') {
  // The echo baseline's server runs in a process of its own, as the broadcast server does.
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0, perMessageDeflate: false });
  server.on('listening', () => process.send(server.address().port));
  server.on('connection', (socket) => socket.on('message', (data) => socket.send(data)));
} else if (!port || !secret || !pid) {
  console.error('usage: node bench/broadcast/bench.mjs <port> <secret> <server pid>');
  process.exit(2);
}

const agent = new http.Agent({ keepAlive: true, maxSockets: 16 });
const url = `ws://127.0.0.1:${port}/app/bilumo?protocol=7&client=bench&version=1`;

function signedPath(path, body) {
  const params = {
    auth_key: 'bilumo',
    auth_timestamp: String(Math.floor(Date.now() / 1000)),
    auth_version: '1.0',
    body_md5: createHash('md5').update(body).digest('hex'),
  };
  const query = Object.keys(params)
    .sort()
    .map((k) => `${k}=${params[k]}`)
    .join('&');
  const signature = createHmac('sha256', secret).update(`POST\n${path}\n${query}`).digest('hex');
  return `${path}?${query}&auth_signature=${signature}`;
}

function publish(channel, name, data) {
  const body = JSON.stringify({ name, data: JSON.stringify(data), channels: [channel] });
  return new Promise((resolve, reject) => {
    const request = http.request(
      {
        host: '127.0.0.1',
        port,
        method: 'POST',
        path: signedPath('/apps/bilumo/events', body),
        agent,
        headers: { 'content-type': 'application/json', 'content-length': Buffer.byteLength(body) },
      },
      (response) => {
        response.resume();
        response.on('end', () =>
          response.statusCode === 200
            ? resolve()
            : reject(new Error(`status ${response.statusCode}`)),
        );
      },
    );
    request.on('error', reject);
    request.end(body);
  });
}

function open(onMessage) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(url, { perMessageDeflate: false });
    socket.once('message', (raw) => {
      const message = JSON.parse(raw.toString());
      socket.socketId = JSON.parse(message.data).socket_id;
      if (onMessage) socket.on('message', (data) => onMessage(socket, data));
      resolve(socket);
    });
    socket.once('error', reject);
  });
}

async function openMany(count, onMessage) {
  const sockets = [];
  while (sockets.length < count) {
    const batch = Math.min(200, count - sockets.length);
    sockets.push(...(await Promise.all(Array.from({ length: batch }, () => open(onMessage)))));
  }
  return sockets;
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const ms = (value) => `${value.toFixed(3)} ms`;

function rssKiB() {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
}

const sleep = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// --- bare echo round trip -------------------------------------------------------------------
async function echoRoundTrip(samples) {
  const child = fork(new URL(import.meta.url).pathname, ['--echo-server']);
  const echoPort = await new Promise((resolve) => child.once('message', resolve));
  const client = new WebSocket(`ws://127.0.0.1:${echoPort}`, { perMessageDeflate: false });
  await new Promise((resolve) => client.once('open', resolve));
  const payload = JSON.stringify({
    event: 'OrderPlaced',
    channel: 'bench',
    data: '{"order_id":12,"number":105}',
  });
  const times = [];
  for (let i = 0; i < samples; i++) {
    const started = performance.now();
    await new Promise((resolve) => {
      client.once('message', resolve);
      client.send(payload);
    });
    times.push(performance.now() - started);
  }
  client.close();
  child.kill();
  return times;
}

// pusher:ping -> pusher:pong through the server under test: its own WebSocket round trip.
async function pingRoundTrip(samples) {
  const socket = await open();
  const times = [];
  for (let i = 0; i < samples; i++) {
    const started = performance.now();
    await new Promise((resolve) => {
      socket.once('message', resolve);
      socket.send('{"event":"pusher:ping","data":{}}');
    });
    times.push(performance.now() - started);
  }
  socket.close();
  return times;
}

// --- fan-out latency ------------------------------------------------------------------------
// Subscribers live in worker threads, so that reading a thousand sockets in one JavaScript thread
// does not stand in for the server's fan-out. Each delivery is timed where it arrives, against the
// publish time carried in the event.
async function subscriberThread() {
  const { channel, count } = workerData;
  const sockets = await openMany(count);
  let sample = -1;
  let latencies = [];
  for (const socket of sockets) {
    socket.on('message', (raw) => {
      const arrived = now();
      const message = JSON.parse(raw.toString());
      if (message.event === 'pusher_internal:subscription_succeeded') {
        if (--subscribing === 0) parentPort.postMessage({ ready: true });
        return;
      }
      if (message.event !== 'Bench') return;
      const data = JSON.parse(message.data);
      if (data.sample !== sample) {
        sample = data.sample;
        latencies = [];
      }
      latencies.push(arrived - data.sent);
      if (latencies.length === count) parentPort.postMessage({ sample, latencies });
    });
  }
  let subscribing = sockets.length;
  for (const socket of sockets) {
    socket.send(JSON.stringify({ event: 'pusher:subscribe', data: { channel, auth: '' } }));
  }
  parentPort.on('message', () => {
    for (const socket of sockets) socket.terminate();
    process.exit(0);
  });
}

async function fanOut(subscribers, samples) {
  const channel = `bench-${subscribers}`;
  const threads = Math.max(1, Math.min(subscribers, Math.floor(availableParallelism() / 2), 8));
  const workers = [];
  for (let t = 0; t < threads; t++) {
    const count = Math.floor(subscribers / threads) + (t < subscribers % threads ? 1 : 0);
    workers.push(new Worker(new URL(import.meta.url), { workerData: { port, channel, count } }));
  }
  await Promise.all(workers.map((w) => new Promise((resolve) => w.once('message', resolve))));

  const deliveries = [];
  const lastArrivals = [];
  for (let i = 0; i < samples + 20; i++) {
    const arrived = Promise.all(
      workers.map((w) => new Promise((resolve) => w.once('message', (m) => resolve(m.latencies)))),
    );
    await publish(channel, 'Bench', { sample: i, sent: now(), order_id: i, number: 100 + i });
    const perThread = await arrived;
    if (i < 20) continue; // warm-up
    const all = perThread.flat();
    deliveries.push(...all);
    lastArrivals.push(Math.max(...all));
  }
  for (const w of workers) w.postMessage('stop');
  return { deliveries, lastArrivals, threads };
}

// --- throughput -----------------------------------------------------------------------------
async function throughput(total, inFlight) {
  const [socket] = await openMany(1);
  let received = 0;
  socket.on('message', () => received++);
  socket.send(
    JSON.stringify({ event: 'pusher:subscribe', data: { channel: 'bench-rate', auth: '' } }),
  );
  await sleep(100);
  received = 0;
  const started = performance.now();
  let next = 0;
  await Promise.all(
    Array.from({ length: inFlight }, async () => {
      while (next < total) {
        next++;
        await publish('bench-rate', 'Rate', { n: next });
      }
    }),
  );
  while (received < total) await sleep(1);
  const seconds = (performance.now() - started) / 1000;
  socket.terminate();
  return total / seconds;
}

// --- idle memory ----------------------------------------------------------------------------
async function idleMemory(count) {
  await sleep(500);
  const before = rssKiB();
  const sockets = await openMany(count);
  await sleep(2000);
  const after = rssKiB();
  for (const socket of sockets) socket.terminate();
  return { before, after, perConnection: ((after - before) * 1024) / count };
}

const echoServer = process.argv[2] === '--echo-server';
if (!isMainThread) {
  await subscriberThread();
} else if (!echoServer) {
  console.log(`broadcast benchmark on 127.0.0.1:${port} (server pid ${pid})`);
  const echo = await echoRoundTrip(2000);
  const ping = await pingRoundTrip(2000);
  const echoP50 = percentile(echo, 50);
  const echoP99 = percentile(echo, 99);
  console.log(`bare ws echo round trip:         p50 ${ms(echoP50)}  p99 ${ms(echoP99)}`);
  console.log(
    `server pusher:ping round trip:   p50 ${ms(percentile(ping, 50))}  p99 ${ms(percentile(ping, 99))}`,
  );
  for (const [subscribers, samples] of [
    [1, 1000],
    [100, 300],
    [1000, 200],
  ]) {
    const { deliveries, lastArrivals, threads } = await fanOut(subscribers, samples);
    const p50 = percentile(deliveries, 50);
    const p99 = percentile(deliveries, 99);
    console.log(
      `publish->receive, ${String(subscribers).padStart(4)} subscribers: p50 ${ms(p50)}  p99 ${ms(p99)}` +
        `  (x${(p50 / echoP50).toFixed(1)} / x${(p99 / echoP99).toFixed(1)} the echo)` +
        `; last subscriber p50 ${ms(percentile(lastArrivals, 50))}  p99 ${ms(percentile(lastArrivals, 99))}` +
        ` [${threads} subscriber thread(s)]`,
    );
  }
  console.log(`events/s, one request at a time:   ${(await throughput(3000, 1)).toFixed(0)}`);
  console.log(`events/s, eight requests at a time: ${(await throughput(6000, 8)).toFixed(0)}`);
  const memory = await idleMemory(10000);
  console.log(
    `idle connections: 10000, server RSS ${memory.before} KiB -> ${memory.after} KiB, ` +
      `${memory.perConnection.toFixed(0)} bytes per connection`,
  );
  agent.destroy();
  process.exit(0);
}
