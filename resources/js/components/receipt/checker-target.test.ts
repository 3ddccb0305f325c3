// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { checkerTarget } from '@/components/receipt/checker';
import type { NetworkPrinter } from '@/lib/printing/network';
import { usePrinters } from '@/stores/printer-store';

const printer = (id: number, role: NetworkPrinter['role'], is_enabled = true): NetworkPrinter => ({
  id,
  name: `P${id}`,
  host: '192.168.1.50',
  port: 9100,
  paper: 58,
  role,
  is_enabled,
});

afterEach(() => {
  delete (navigator as { bluetooth?: unknown }).bluetooth;
  usePrinters.setState({
    printers: { receipt: null, checker: null },
    network: { receipt: null, checker: null },
  });
});

describe('where checker tickets go', () => {
  it.each([
    {
      name: 'no Bluetooth and no kitchen printer: this device cannot print',
      bluetooth: false,
      chosenBluetooth: false,
      chosenNetwork: null,
      printers: [printer(1, 'receipt')],
      target: 'unsupported',
    },
    {
      name: 'no Bluetooth: the outlet kitchen printer, one made for checkers before a shared one',
      bluetooth: false,
      chosenBluetooth: false,
      chosenNetwork: null,
      printers: [printer(1, 'both'), printer(2, 'checker'), printer(3, 'checker', false)],
      target: 2,
    },
    {
      name: 'a Bluetooth checker chosen on this device wins over the outlet printer',
      bluetooth: true,
      chosenBluetooth: true,
      chosenNetwork: null,
      printers: [printer(2, 'checker')],
      target: 'bluetooth',
    },
    {
      name: 'a network printer chosen on this device wins over its Bluetooth checker',
      bluetooth: true,
      chosenBluetooth: true,
      chosenNetwork: 1,
      printers: [printer(1, 'both'), printer(2, 'checker')],
      target: 1,
    },
    {
      name: 'a chosen printer that was switched off falls back to the outlet printer',
      bluetooth: false,
      chosenBluetooth: false,
      chosenNetwork: 4,
      printers: [printer(4, 'checker', false), printer(5, 'both')],
      target: 5,
    },
    {
      name: 'Bluetooth without a chosen printer and no kitchen printer: ask for one',
      bluetooth: true,
      chosenBluetooth: false,
      chosenNetwork: null,
      printers: [],
      target: 'bluetooth',
    },
  ])('$name', ({ bluetooth, chosenBluetooth, chosenNetwork, printers, target }) => {
    if (bluetooth)
      (navigator as { bluetooth?: unknown }).bluetooth = { requestDevice: () => undefined };
    usePrinters.setState({
      printers: { receipt: null, checker: chosenBluetooth ? { id: 'bt', name: 'BT' } : null },
      network: { receipt: null, checker: chosenNetwork },
    });
    const found = checkerTarget(printers);
    expect(found.kind === 'network' ? found.printer.id : found.kind).toBe(target);
  });
});
