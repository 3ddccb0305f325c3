import { describe, expect, it } from 'vitest';
import { loadResources } from '@/lib/translations/all';

const resources = loadResources();

function leaves(tree: unknown, prefix = ''): [string, string][] {
  if (typeof tree === 'string') return [[prefix, tree]];
  if (tree === null || typeof tree !== 'object') return [];
  return Object.entries(tree).flatMap(([key, value]) =>
    leaves(value, prefix ? `${prefix}.${key}` : key),
  );
}

function lookup(language: 'id' | 'en', namespace: string, key: string): unknown {
  let node: unknown = resources[language][namespace];
  for (const part of key.split('.')) node = (node as Record<string, unknown> | undefined)?.[part];
  return node;
}

// The screens' own words, exactly as the owner reads them in English.
const screenTexts = [
  'Full access, including staff and settings.',
  'POS, orders, kitchen, menu & reports for their outlets.',
  'POS and orders, including taking payments.',
  'Kitchen display only, to work through orders.',
  'Settings',
  'Business profile, outlets, order sources and POS devices.',
  'Business profile',
  'Outlets',
  'Order sources',
  'This device',
  'Connect devices',
  'Staff',
  'Choose who can sign in to Bilumo, what they can do, and which outlets they work at.',
  'Add staff',
  'Edit staff',
  '{{count}} staff member',
  '{{count}} staff members',
  '{{active}} active · {{inactive}} inactive',
  'All active',
  'You',
  'Inactive',
  'No email',
  'All outlets',
  'No outlets yet',
  'Email',
  'PIN',
  'Invite pending',
  "Can't sign in yet",
  'PIN sign-in on tablets',
  'Set up device',
  "You can't change your own role.",
  'Owners can access every outlet.',
  'A PIN is set. Leave empty to keep it.',
  'Remove PIN',
  'The PIN will be removed when you save.',
  'Undo',
  "Without an email or PIN, this person can't sign in to Bilumo yet.",
  'Bahasa Indonesia',
  'English',
  'Deactivate',
  'Activate',
  'Deactivate {{name}}?',
  "{{name}} is signed out on every device right away and can't sign in until reactivated. Their order history is kept.",
  'Activate {{name}} again?',
  '{{name}} can sign in again with their existing email or PIN.',
  "{{name}} is inactive and can't sign in. Reactivate them with the button below.",
  "An invite was created but hasn't been used. Create a new link if {{name}} didn't get it. The old link stops working.",
  '{{name}} has no password yet. Send a link so they can set their own and sign in with email.',
  '{{name}} can already sign in with email. Send a new link if they forgot their password.',
  'Send a link so {{name}} can add their own email and password.',
  'Create invite link',
  'Create a new link',
  "Send this link only to {{name}}: it's used to set their password.",
  'Copy',
  'Link copied',
  'Copied',
  'Send via WhatsApp',
  "Hi {{name}}, you've been invited to join {{business}} on Bilumo.",
  'Open this link to set your password:',
  'The link is valid until {{date}}.',
  'Valid until {{date}}. Creating a new link cancels this one.',
  'Business name',
  'Address',
  'WhatsApp number',
  "That number doesn't look right. Example: 0812-3456-7890.",
  'Shown on receipts as {{phone}}',
  'Receipt & WhatsApp language',
  'The language customers see. The app language is set per staff member.',
  'Save changes',
  'Discard changes',
  'Unsupported photo format.',
  'Remove logo',
  'Remove the logo?',
  'Receipts and the sidebar show the business name instead. You can upload a logo again any time.',
  'Receipt preview',
  'WhatsApp',
  'Order #12',
  'Table {{table}}',
  'Total',
  'No address yet',
  'No tax or service charge',
  'Service {{rate}}',
  'Checker',
  'No kitchen',
  'Menu and prices are shared by all outlets. Sold-out items, orders and reports are tracked per outlet.',
  'Payment details on receipts',
  'Use the kitchen display',
  'Print checkers for the kitchen',
  'Random order numbers',
  'First number each day',
  'Each day starts at #{{first}} and counts up by one.',
  'Tax',
  'Tax name',
  'Service charge',
  'Example order',
  'Customers pay the menu price, nothing added.',
  '{{tax}} is calculated after the service charge, as is usual for Indonesian restaurants.',
  'Disabled sources are hidden from the source picker on the POS.',
  'Marketplace sources default to the “Paid via Marketplace” payment on the POS.',
  'Built-in sources',
  'Can be turned on or off',
  'Your own sources',
  'None yet. Add one like “Office orders” or “Catering”.',
  'Marketplace',
  'Hidden on the POS',
  'Source name',
  'Payment defaults to “Paid via Marketplace”, since the customer already paid in the app.',
  'Past orders keep the old name.',
  'Order source saved',
  'Delete the source {{name}}?',
  'It can no longer be picked on the POS. Past orders keep the source name.',
  'Shared terminal',
  'Staff can now sign in with their PIN on this tablet.',
  'Can sign in with a PIN',
  'No staff with a PIN for this outlet yet. Set PINs on the Staff page.',
  'Unpair device',
  'Unpair this device?',
  'Staff can no longer sign in with a PIN on {{device}}. You stay signed in as {{name}}.',
  "This device isn't a shared terminal yet",
  'Pick the outlet and name this tablet.',
  'Staff tap their name on the lock screen.',
  'They enter their 4–6 digit PIN and start working.',
  'Device name',
  'POS Tablet',
  'Only owners and managers can pair devices.',
  'Make shared terminal',
  'QR code for {{url}}',
  "Bilumo's address on this Wi-Fi",
  'Connect the phone or tablet to the same Wi-Fi or hotspot as this device.',
  'Scan the QR code with the camera, or type the address into the browser.',
  'Sign in with an email, or with a PIN on a shared device.',
  'Other addresses:',
  "This device isn't connected to a Wi-Fi network or hotspot. Connect it first, then open this page again.",
  'Receipts and checkers print from this device, through its Bluetooth printer.',
];

// Every literal key the staff and settings screens look up, with the namespace of its file.
const sources = import.meta.glob<string>(
  [
    '../../pages/Staff.tsx',
    '../../pages/Settings/*.tsx',
    '../staff/*.{ts,tsx}',
    './*.{ts,tsx}',
    '!**/*.test.*',
  ],
  { query: '?raw', import: 'default', eager: true },
);

function usedKeys(): { file: string; namespace: string; key: string }[] {
  return Object.entries(sources).flatMap(([file, text]) => {
    const namespace = /useTranslation\('([a-z]+)'\)/.exec(text)?.[1] ?? 'common';
    return [...text.matchAll(/\bt[r]?\(\s*'([^']+)'/g)].map((match) => {
      const [ns, key] = match[1]!.includes(':') ? match[1]!.split(':') : [namespace, match[1]!];
      return { file, namespace: ns!, key: key! };
    });
  });
}

describe('staff and settings texts', () => {
  it('has every screen text in English', () => {
    const english = new Set(
      ['staff', 'settings', 'common'].flatMap((ns) =>
        leaves(resources.en[ns]).map(([, text]) => text),
      ),
    );
    expect(screenTexts.filter((text) => !english.has(text))).toEqual([]);
  });

  it.each(['id', 'en'] as const)('has a %s text for every key the screens use', (language) => {
    const keys = usedKeys();
    expect(keys.length).toBeGreaterThan(100);
    const missing = keys.filter(({ namespace, key }) => {
      const found = lookup(language, namespace, key) ?? lookup(language, namespace, `${key}_one`);
      return typeof found !== 'string' || found === '';
    });
    expect(missing).toEqual([]);
  });
});
