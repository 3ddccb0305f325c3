import { create } from 'zustand';
import {
  bluetooth,
  connectPrinter,
  disconnectPrinter,
  findKnownDevice,
  type PrinterDevice,
  printQueue,
  requestPrinter,
  sendChunked,
} from '@/lib/printing/bluetooth';
import { type Paper, toPaper } from '@/lib/printing/layout';
import { readStorage, storageKeys, writeStorage } from '@/lib/storage';

// The printers this device remembers, per role, and the state of the transfer under way.

export type PrinterRole = 'receipt' | 'checker';

export type RememberedPrinter = { id: string; name: string };

export class NoBluetoothError extends Error {
  constructor() {
    super('no Web Bluetooth');
    this.name = 'NoBluetoothError';
  }
}

/** No printer chosen for the role, or the chosen one is no longer known to this browser. */
export class NoPrinterError extends Error {
  constructor() {
    super('no printer chosen');
    this.name = 'NoPrinterError';
  }
}

const printerKey: Record<PrinterRole, string> = {
  receipt: storageKeys.printer,
  checker: storageKeys.checkerPrinter,
};
const paperKey: Record<PrinterRole, string> = {
  receipt: storageKeys.printerPaper,
  checker: storageKeys.checkerPrinterPaper,
};
// The network printer this device sends a role to, when it prints through the shop's computer.
const networkKey: Record<PrinterRole, string> = {
  receipt: 'bilumo.printer.network',
  checker: 'bilumo.printer.checker.network',
};

function readNetwork(role: PrinterRole): number | null {
  const value = Number(readStorage(networkKey[role]));
  return Number.isSafeInteger(value) && value > 0 ? value : null;
}

function readPrinter(role: PrinterRole): RememberedPrinter | null {
  try {
    const value = JSON.parse(readStorage(printerKey[role]) ?? 'null') as unknown;
    if (value && typeof value === 'object' && typeof (value as RememberedPrinter).id === 'string') {
      const { id, name } = value as RememberedPrinter;
      return { id, name: typeof name === 'string' && name ? name : 'Printer' };
    }
  } catch {
    // Unreadable: as if none was chosen.
  }
  return null;
}

type PrinterState = {
  printers: Record<PrinterRole, RememberedPrinter | null>;
  paper: Record<PrinterRole, Paper>;
  /** Share of the current job sent (0 to 1), or null when the role is idle. */
  progress: Record<PrinterRole, number | null>;
  /** The network printer chosen for the role on this device, or null for Bluetooth. */
  network: Record<PrinterRole, number | null>;
  chooseNetwork: (role: PrinterRole, printerId: number | null) => void;
  setPaper: (role: PrinterRole, paper: Paper) => void;
  /** Asks the user for a device and keeps it for the role. */
  choose: (role: PrinterRole) => Promise<RememberedPrinter>;
  forget: (role: PrinterRole) => void;
  /** Sends a ticket to the role's printer, after every job queued before it. */
  print: (role: PrinterRole, bytes: Uint8Array) => Promise<void>;
};

const otherRole = (role: PrinterRole): PrinterRole => (role === 'receipt' ? 'checker' : 'receipt');

export const usePrinters = create<PrinterState>()((set, get) => {
  const remember = (role: PrinterRole, printer: RememberedPrinter | null) => {
    writeStorage(printerKey[role], printer ? JSON.stringify(printer) : 'null');
    set({ printers: { ...get().printers, [role]: printer } });
  };
  const release = (role: PrinterRole) => {
    const previous = get().printers[role];
    // Both roles may share one printer; the other role keeps its connection then.
    if (previous && get().printers[otherRole(role)]?.id !== previous.id)
      disconnectPrinter(previous.id);
  };
  const setProgress = (role: PrinterRole, value: number | null) =>
    set({ progress: { ...get().progress, [role]: value } });

  return {
    printers: { receipt: readPrinter('receipt'), checker: readPrinter('checker') },
    paper: {
      receipt: toPaper(readStorage(paperKey.receipt)),
      checker: toPaper(readStorage(paperKey.checker)),
    },
    progress: { receipt: null, checker: null },
    network: { receipt: readNetwork('receipt'), checker: readNetwork('checker') },
    chooseNetwork: (role, printerId) => {
      writeStorage(networkKey[role], printerId === null ? '' : String(printerId));
      set({ network: { ...get().network, [role]: printerId } });
    },
    setPaper: (role, paper) => {
      writeStorage(paperKey[role], String(paper));
      set({ paper: { ...get().paper, [role]: paper } });
    },
    choose: async (role) => {
      const api = bluetooth();
      if (!api) throw new NoBluetoothError();
      release(role);
      remember(role, null);
      const device: PrinterDevice = await requestPrinter(api);
      await connectPrinter(device);
      const printer = { id: device.id, name: device.name?.trim() || 'Printer' };
      remember(role, printer);
      return printer;
    },
    forget: (role) => {
      release(role);
      remember(role, null);
    },
    print: (role, bytes) =>
      printQueue(async () => {
        const api = bluetooth();
        if (!api) throw new NoBluetoothError();
        const printer = get().printers[role];
        if (!printer) throw new NoPrinterError();
        const device = await findKnownDevice(api, printer.id);
        if (!device) throw new NoPrinterError();
        try {
          const characteristic = await connectPrinter(device);
          await sendChunked(device.id, characteristic, bytes, (sent, total) =>
            setProgress(role, total > 0 ? sent / total : 1),
          );
        } finally {
          setProgress(role, null);
        }
      }),
  };
});
