// Printing over Web Bluetooth: finding a writable characteristic on the common printer services,
// keeping connections per device, and sending in chunks the printer's buffer accepts.

/** The parts of the Web Bluetooth interface this module uses (the DOM library has none). */
export type PrinterCharacteristic = {
  uuid?: string;
  properties: { write?: boolean; writeWithoutResponse?: boolean };
  writeValueWithoutResponse?: (data: BufferSource) => Promise<void>;
  writeValueWithResponse?: (data: BufferSource) => Promise<void>;
  writeValue?: (data: BufferSource) => Promise<void>;
};

export type PrinterService = {
  getCharacteristic(uuid: string): Promise<PrinterCharacteristic>;
  getCharacteristics(): Promise<PrinterCharacteristic[]>;
};

export type PrinterGattServer = {
  connected: boolean;
  connect(): Promise<PrinterGattServer>;
  disconnect(): void;
  getPrimaryService(uuid: string): Promise<PrinterService>;
};

export type PrinterDevice = { id: string; name?: string | null; gatt?: PrinterGattServer };

export type BluetoothLike = {
  requestDevice(options: {
    acceptAllDevices: boolean;
    optionalServices: string[];
  }): Promise<PrinterDevice>;
  getDevices?: () => Promise<PrinterDevice[]>;
};

/** Service and characteristic pairs of the printers sold here, tried in this order. */
export const PRINTER_SERVICES: readonly (readonly [string, string])[] = [
  ['000018f0-0000-1000-8000-00805f9b34fb', '00002af1-0000-1000-8000-00805f9b34fb'],
  ['e7810a71-73ae-499d-8c15-faa9aef0c3f2', 'bef8d6c9-9c21-4c9e-b632-bd58c1009f9f'],
  ['49535343-fe7d-4ae5-8fa9-9fafd205e455', '49535343-8841-43f4-a8d4-ecbe34729bb3'],
  ['0000ff00-0000-1000-8000-00805f9b34fb', '0000ff02-0000-1000-8000-00805f9b34fb'],
];

/** The device answers, but has nothing a ticket could be written to. */
export class NotAPrinterError extends Error {
  constructor() {
    super('not a printer');
    this.name = 'NotAPrinterError';
  }
}

/** The user closed the browser's device chooser: nothing to report. */
export function isChooserClosed(error: unknown): boolean {
  return error instanceof Error && error.name === 'NotFoundError';
}

/** Web Bluetooth exists only in secure contexts of some browsers; a LAN tablet has none. */
export function bluetooth(): BluetoothLike | null {
  if (typeof navigator === 'undefined') return null;
  const candidate = (navigator as Navigator & { bluetooth?: BluetoothLike }).bluetooth;
  return candidate && typeof candidate.requestDevice === 'function' ? candidate : null;
}

const writable = (characteristic: PrinterCharacteristic) =>
  Boolean(characteristic.properties.write || characteristic.properties.writeWithoutResponse);

export async function findWritableCharacteristic(
  server: PrinterGattServer,
): Promise<PrinterCharacteristic | null> {
  for (const [serviceId, characteristicId] of PRINTER_SERVICES) {
    let service: PrinterService;
    try {
      service = await server.getPrimaryService(serviceId);
    } catch {
      continue;
    }
    try {
      const named = await service.getCharacteristic(characteristicId);
      if (writable(named)) return named;
    } catch {
      // Fall through to any writable characteristic of the service.
    }
    try {
      const any = (await service.getCharacteristics()).find(writable);
      if (any) return any;
    } catch {
      // Next service.
    }
  }
  return null;
}

type Connection = { device: PrinterDevice; characteristic: PrinterCharacteristic };

const connections = new Map<string, Connection>();
// After a failed write the device gets small chunks for the rest of the page's life.
const chunkSizes = new Map<string, number>();

export const CHUNK_BYTES = 100;
export const SMALL_CHUNK_BYTES = 20;

/** Connects (or reuses the live connection) and finds where to write. */
export async function connectPrinter(device: PrinterDevice): Promise<PrinterCharacteristic> {
  const kept = connections.get(device.id);
  if (kept && kept.device.gatt?.connected) return kept.characteristic;
  if (!device.gatt) throw new NotAPrinterError();
  const server = await device.gatt.connect();
  const characteristic = await findWritableCharacteristic(server);
  if (!characteristic) {
    server.disconnect();
    throw new NotAPrinterError();
  }
  connections.set(device.id, { device, characteristic });
  return characteristic;
}

export function disconnectPrinter(id: string): void {
  const kept = connections.get(id);
  connections.delete(id);
  try {
    kept?.device.gatt?.disconnect();
  } catch {
    // Already gone.
  }
}

/** A device this browser already connected, found again without asking the user. */
export async function findKnownDevice(
  api: BluetoothLike,
  id: string,
): Promise<PrinterDevice | null> {
  const kept = connections.get(id);
  if (kept) return kept.device;
  if (!api.getDevices) return null;
  try {
    return (await api.getDevices()).find((device) => device.id === id) ?? null;
  } catch {
    return null;
  }
}

export function requestPrinter(api: BluetoothLike): Promise<PrinterDevice> {
  return api.requestDevice({
    acceptAllDevices: true,
    optionalServices: PRINTER_SERVICES.map(([service]) => service),
  });
}

function write(
  characteristic: PrinterCharacteristic,
  chunk: Uint8Array<ArrayBuffer>,
): Promise<void> {
  if (characteristic.properties.writeWithoutResponse && characteristic.writeValueWithoutResponse)
    return characteristic.writeValueWithoutResponse(chunk);
  if (characteristic.writeValueWithResponse) return characteristic.writeValueWithResponse(chunk);
  if (characteristic.writeValue) return characteristic.writeValue(chunk);
  return Promise.reject(new Error('characteristic cannot be written'));
}

/**
 * Writes the data in chunks. A failed chunk is tried again in small chunks, and the device keeps
 * the small size afterwards; a failure at the small size fails the job.
 */
export async function sendChunked(
  deviceId: string,
  characteristic: PrinterCharacteristic,
  data: Uint8Array,
  onProgress?: (sent: number, total: number) => void,
): Promise<void> {
  let offset = 0;
  onProgress?.(0, data.length);
  while (offset < data.length) {
    const size = chunkSizes.get(deviceId) ?? CHUNK_BYTES;
    const chunk = data.slice(offset, offset + size);
    try {
      await write(characteristic, chunk);
    } catch (error) {
      if (size <= SMALL_CHUNK_BYTES) throw error;
      chunkSizes.set(deviceId, SMALL_CHUNK_BYTES);
      continue;
    }
    offset += chunk.length;
    onProgress?.(offset, data.length);
  }
}

/** Jobs run one after another: two tickets must never interleave on one printer. */
export function createQueue() {
  let tail: Promise<unknown> = Promise.resolve();
  return function enqueue<T>(job: () => Promise<T>): Promise<T> {
    const run = tail.then(job, job);
    // A failed job must not block the next one.
    tail = run.catch(() => undefined);
    return run;
  };
}

export const printQueue = createQueue();

/** For tests: forget connections and chunk sizes. */
export function resetBluetoothState(): void {
  connections.clear();
  chunkSizes.clear();
}
