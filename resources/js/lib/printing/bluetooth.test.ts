import { afterEach, describe, expect, it } from 'vitest';
import {
  connectPrinter,
  createQueue,
  findWritableCharacteristic,
  NotAPrinterError,
  PRINTER_SERVICES,
  type PrinterCharacteristic,
  type PrinterDevice,
  type PrinterGattServer,
  type PrinterService,
  resetBluetoothState,
  sendChunked,
} from '@/lib/printing/bluetooth';

/** A printer whose buffer takes at most `limit` bytes per write; it records what arrives. */
function fakeCharacteristic(limit = Infinity, withoutResponse = true) {
  const received: number[] = [];
  const attempts: { size: number; ok: boolean; how: string }[] = [];
  const writer = (how: string) => async (data: BufferSource) => {
    const chunk = new Uint8Array(data as ArrayBuffer);
    const ok = chunk.length <= limit;
    attempts.push({ size: chunk.length, ok, how });
    if (!ok) throw new DOMException('GATT operation failed', 'NetworkError');
    received.push(...chunk);
  };
  const characteristic: PrinterCharacteristic = {
    properties: { write: true, writeWithoutResponse: withoutResponse },
    writeValueWithoutResponse: writer('without'),
    writeValueWithResponse: writer('with'),
  };
  return { characteristic, received, attempts };
}

const data = (length: number) => Uint8Array.from({ length }, (_, index) => index % 251);

afterEach(() => resetBluetoothState());

describe('sending in chunks', () => {
  it('falls back to 20 bytes when 100 fail, and later jobs start at 20', async () => {
    const printer = fakeCharacteristic(20);
    const progress: number[] = [];
    await sendChunked('p1', printer.characteristic, data(250), (sent) => progress.push(sent));
    expect(printer.received).toEqual([...data(250)]);
    expect(printer.attempts[0]).toEqual({ size: 100, ok: false, how: 'without' });
    expect(printer.attempts.slice(1).every((attempt) => attempt.ok && attempt.size <= 20)).toBe(
      true,
    );
    expect(progress.at(-1)).toBe(250);

    printer.attempts.length = 0;
    printer.received.length = 0;
    await sendChunked('p1', printer.characteristic, data(45));
    expect(printer.attempts.map((attempt) => attempt.size)).toEqual([20, 20, 5]);
    expect(printer.received).toEqual([...data(45)]);

    // Another printer still gets the large chunks.
    const other = fakeCharacteristic();
    await sendChunked('p2', other.characteristic, data(150));
    expect(other.attempts.map((attempt) => attempt.size)).toEqual([100, 50]);
  });

  it('fails the job when even 20 bytes are refused', async () => {
    const printer = fakeCharacteristic(10);
    await expect(sendChunked('p1', printer.characteristic, data(30))).rejects.toThrow();
  });

  it('writes with response when the characteristic has no write-without-response', async () => {
    const printer = fakeCharacteristic(Infinity, false);
    await sendChunked('p1', printer.characteristic, data(5));
    expect(printer.attempts).toEqual([{ size: 5, ok: true, how: 'with' }]);
  });
});

describe('the print queue', () => {
  it('runs jobs one after another, and a failed job does not block the next', async () => {
    const enqueue = createQueue();
    const events: string[] = [];
    let release!: () => void;
    const first = enqueue(
      () =>
        new Promise<void>((resolve) => {
          events.push('receipt start');
          release = () => {
            events.push('receipt end');
            resolve();
          };
        }),
    );
    const second = enqueue(async () => {
      events.push('checker');
      throw new Error('printer off');
    });
    const third = enqueue(async () => {
      events.push('test');
    });
    await Promise.resolve();
    expect(events).toEqual(['receipt start']);
    release();
    await first;
    await expect(second).rejects.toThrow('printer off');
    await third;
    expect(events).toEqual(['receipt start', 'receipt end', 'checker', 'test']);
  });
});

function server(services: Record<string, PrinterCharacteristic[]>) {
  let disconnected = false;
  const gatt: PrinterGattServer = {
    connected: true,
    connect: async () => gatt,
    disconnect: () => {
      disconnected = true;
    },
    getPrimaryService: async (uuid) => {
      const characteristics = services[uuid];
      if (!characteristics) throw new DOMException('no service', 'NotFoundError');
      const service: PrinterService = {
        getCharacteristic: async (id) => {
          const found = characteristics.find((each) => each.uuid === id);
          if (!found) throw new DOMException('no characteristic', 'NotFoundError');
          return found;
        },
        getCharacteristics: async () => characteristics,
      };
      return service;
    },
  };
  return { gatt, wasDisconnected: () => disconnected };
}

const characteristic = (uuid: string, write: boolean): PrinterCharacteristic => ({
  uuid,
  properties: { write },
});

describe('finding where to write', () => {
  const [first, second, third] = PRINTER_SERVICES;

  it('takes the first listed service that the printer has', async () => {
    const { gatt } = server({
      [third![0]]: [characteristic(third![1], true)],
      [second![0]]: [characteristic(second![1], true)],
    });
    expect((await findWritableCharacteristic(gatt))?.uuid).toBe(second![1]);
  });

  it('takes any writable characteristic when the named one is missing or read-only', async () => {
    const { gatt } = server({
      [first![0]]: [characteristic(first![1], false), characteristic('custom', true)],
    });
    expect((await findWritableCharacteristic(gatt))?.uuid).toBe('custom');
  });

  it('refuses a device with nothing writable and disconnects it', async () => {
    const { gatt, wasDisconnected } = server({ [first![0]]: [characteristic(first![1], false)] });
    const device: PrinterDevice = { id: 'speaker', name: 'Speaker', gatt };
    await expect(connectPrinter(device)).rejects.toBeInstanceOf(NotAPrinterError);
    expect(wasDisconnected()).toBe(true);
  });

  it('reuses the connection while the device stays connected', async () => {
    const { gatt } = server({ [first![0]]: [characteristic(first![1], true)] });
    let connects = 0;
    const device: PrinterDevice = {
      id: 'p1',
      gatt: { ...gatt, connect: async () => (connects++, gatt) },
    };
    await connectPrinter(device);
    await connectPrinter(device);
    expect(connects).toBe(1);
  });
});
