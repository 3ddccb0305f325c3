import { describe, expect, it } from 'vitest';
import { socketOptions } from './connection';

describe('socket options', () => {
  it.each([
    ['http:', '8787', 'localhost', 8787, false],
    ['http:', '', 'kasir.local', 80, false],
    ['https:', '', 'pos.example.id', 443, true],
    ['https:', '8443', 'pos.example.id', 8443, true],
  ])('%s//%s:%s', (protocol, port, hostname, expectedPort, tls) => {
    const options = socketOptions({ protocol, port, hostname });
    expect(options).toMatchObject({
      wsHost: hostname,
      wsPort: expectedPort,
      wssPort: expectedPort,
      wsPath: '/live',
      forceTLS: tls,
      enabledTransports: ['ws'],
      channelAuthorization: { endpoint: '/broadcasting/auth', transport: 'ajax' },
    });
  });
});
