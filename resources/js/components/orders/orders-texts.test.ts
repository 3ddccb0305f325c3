import { describe, expect, it } from 'vitest';
import { createI18n } from '@/lib/i18n';

const en = createI18n('en');
const id = createI18n('id');

// The screen's fixed wording; the Indonesian texts must exist and carry the same placeholders.
const texts: [string, string][] = [
  ['filters.all', 'All'],
  ['filters.active', 'Active'],
  ['filters.unpaid', 'Unpaid'],
  ['filters.completed', 'Completed'],
  ['filters.cancelled', 'Cancelled'],
  ['common:time.today', 'Today'],
  ['common:time.yesterday', 'Yesterday'],
  ['list.more', '+{{count}} more'],
  ['list.completedUnpaid', 'Completed, not paid yet'],
  ['list.done', 'Done'],
  ['list.markDone', 'Mark order #{{number}} done'],
  ['empty.noOrders', 'No orders yet'],
  ['empty.noOrdersToday', "Today's orders from the register will show up here."],
  ['empty.openRegister', 'Open the register'],
  ['empty.noOrdersOnDate', 'There are no orders on this date.'],
  ['empty.noMatch', 'No matching orders'],
  ['empty.noMatchText', 'Try another filter or keyword.'],
  ['empty.clearFilters', 'Clear filters'],
  ['select.title', 'Select an order'],
  ['select.text', 'Tap an order in the list to see its details, take payment or send the receipt.'],
  ['details.title', 'Order #{{number}}'],
  ['details.created', 'Created'],
  ['details.type', 'Type'],
  ['details.source', 'Source'],
  ['details.customer', 'Customer'],
  ['details.noCustomer', 'No name or number yet'],
  ['details.add', 'Add'],
  ['details.edit', 'Edit'],
  ['details.delivery', 'Delivery'],
  ['details.noDelivery', 'No code or driver yet'],
  ['details.takenBy', 'Taken by'],
  ['details.orderNote', 'Order note:'],
  ['details.discount', 'Discount'],
  ['details.discountRate', 'Discount ({{rate}})'],
  ['details.serviceCharge', 'Service charge ({{rate}})'],
  ['details.taxRate', '{{name}} ({{rate}})'],
  ['details.noPayment', 'No payment has been recorded for this order.'],
  ['details.receivedBy', 'Received by'],
  ['customer.name', 'Name'],
  ['customer.whatsapp', 'WhatsApp number'],
  ['customer.remove', 'Remove customer'],
  ['notice.cancelled', 'Order cancelled'],
  ['notice.reason', 'Reason: {{reason}}'],
  ['notice.refunded', 'The {{amount}} payment is recorded as returned to the customer.'],
  [
    'notice.completedUnpaid',
    'This order is completed but not paid yet. Remember to collect payment.',
  ],
  ['history.created', 'Order created'],
  ['history.statusChanged', 'Status changed to {{status}}'],
  ['history.paymentRecorded', 'Payment received'],
  ['history.cancelled', 'Order cancelled'],
  ['history.itemsAdded', '{{round}} sent to the kitchen'],
  ['history.by', 'by {{name}}'],
  ['actions.takePayment', 'Take payment'],
  ['actions.addItems', 'Add items'],
  ['actions.startPreparing', 'Start preparing'],
  ['actions.markReady', 'Mark ready'],
  ['actions.complete', 'Complete'],
  ['actions.cancel', 'Cancel order'],
  ['actions.paymentFor', 'Order #{{number}}'],
  ['actions.paymentRecorded', 'Payment recorded'],
  ['actions.moved', 'Order #{{number}}: {{status}}'],
  ['cancel.title', 'Cancel order #{{number}}?'],
  ['cancel.kitchen', "The order will disappear from the kitchen display. This can't be undone."],
  [
    'cancel.noKitchen',
    "The order is marked cancelled and left out of the sales report. This can't be undone.",
  ],
  ['cancel.reason', 'Reason for cancelling'],
  ['cancel.reasonRequired', 'A reason is required.'],
  ['cancel.quick.customer', 'Customer cancelled'],
  ['cancel.quick.mistake', 'Entered by mistake'],
  ['cancel.quick.soldOut', 'Item sold out'],
  ['cancel.quick.duplicate', 'Duplicate order'],
  [
    'cancel.paid',
    'This order was already paid {{amount}}. Return the money to the customer after cancelling.',
  ],
  ['cancel.confirm', 'Yes, cancel'],
  ['common:errors.generic', 'Something went wrong. Please try again.'],
  // the delivery dialog is the register's
  ['pos:delivery.orderCode', 'Order code'],
  ['pos:delivery.driverName', 'Driver name'],
  ['pos:delivery.plate', 'Plate number'],
  ['pos:delivery.remove', 'Remove delivery details'],
];

const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

describe('orders screen texts', () => {
  it.each(texts)('%s reads %j in English and has an Indonesian text', (key, english) => {
    const full = key.includes(':') ? key : `orders:${key}`;
    expect(en.exists(full)).toBe(true);
    expect(id.exists(full)).toBe(true);
    const [namespace, path] = full.split(':') as [string, string];
    const enText = en.getResource('en', namespace, path) as string;
    const idText = id.getResource('id', namespace, path) as string;
    expect(enText).toBe(english);
    expect(idText).toBeTruthy();
    expect(placeholders(idText)).toEqual(placeholders(english));
  });
});
