import {
  dateFormatters,
  orderTypeLabel,
  roundLabel,
  sourceLabel,
  type Translate,
} from '@/lib/format';
import type { PrintLine } from '@/lib/printing/layout';
import { itemTitle } from '@/lib/printing/receipt';

// Kitchen tickets for kitchens without a screen: large item lines, the options and notes the cook
// needs, and a heading that makes additions and cancellations impossible to miss.

export type CheckerItem = {
  round: number;
  item_name: string;
  variant_name?: string | null;
  quantity: number;
  note?: string | null;
  modifiers?: { option_name: string }[] | null;
};

export type CheckerRound = {
  number: number;
  created_at: string | null;
  created_by_name?: string | null;
};

export type CheckerOrder = {
  number: number;
  type: string;
  table_number?: string | null;
  source_code?: string | null;
  source_name?: string | null;
  delivery_ref?: string | null;
  customer_name?: string | null;
  note?: string | null;
  created_at: string | null;
  created_by_name?: string | null;
  rounds?: CheckerRound[] | null;
  items?: CheckerItem[] | null;
};

export type CheckerTicket =
  | { kind: 'round'; round: number }
  | { kind: 'cancellation'; reason?: string | null }
  | { kind: 'reprint' };

function itemLines(items: CheckerItem[]): PrintLine[] {
  const lines: PrintLine[] = [];
  for (const item of items) {
    lines.push({ kind: 'text', text: itemTitle(item), bold: true, large: true });
    for (const modifier of item.modifiers ?? [])
      lines.push({ kind: 'text', text: `- ${modifier.option_name}`, indent: true });
    if (item.note) lines.push({ kind: 'text', text: `! ${item.note}`, indent: true, bold: true });
  }
  return lines;
}

function heading(text: string): PrintLine[] {
  return [{ kind: 'rule' }, { kind: 'text', text, center: true, bold: true, large: true }];
}

/** `t` is fixed to the business's language; times are in the outlet's zone. */
export function checkerLines(
  order: CheckerOrder,
  ticket: CheckerTicket,
  t: Translate,
  language: string,
  timezone: string | null | undefined,
): PrintLine[] {
  const when = dateFormatters(language, timezone);
  const rounds = [...(order.rounds ?? [])].sort((a, b) => a.number - b.number);
  const items = order.items ?? [];
  const round =
    ticket.kind === 'round' ? rounds.find((candidate) => candidate.number === ticket.round) : null;

  const lines: PrintLine[] = [
    { kind: 'text', text: `#${order.number}`, center: true, bold: true, wide: true },
    { kind: 'text', text: orderTypeLabel(t, order).toUpperCase(), center: true, bold: true },
  ];
  if (order.source_code !== 'walk_in' && (order.source_name || order.source_code)) {
    const source = sourceLabel(t, { code: order.source_code, name: order.source_name ?? '' });
    const parts = [source, order.delivery_ref?.trim()].filter(Boolean);
    lines.push({ kind: 'text', text: parts.join(' - '), center: true });
  }
  if (order.customer_name)
    lines.push({ kind: 'text', text: order.customer_name, center: true, bold: true });
  const byWhom = round?.created_by_name ?? order.created_by_name;
  const time = when.time(round?.created_at ?? order.created_at ?? Date.now());
  lines.push({ kind: 'text', text: byWhom ? `${time} - ${byWhom}` : time, center: true });

  if (ticket.kind === 'cancellation') {
    lines.push(...heading(t('receipt:checker.cancelled')));
    const reason = ticket.reason?.trim();
    if (reason)
      lines.push({ kind: 'text', text: t('receipt:checker.reason', { reason }), center: true });
  } else if (ticket.kind === 'reprint') {
    lines.push(...heading(t('receipt:checker.reprint')));
  } else if (ticket.round > 1) {
    lines.push(...heading(`*** ${roundLabel(t, ticket.round).toUpperCase()} ***`));
  }

  lines.push({ kind: 'rule' });
  if (ticket.kind === 'round') {
    lines.push(...itemLines(items.filter((item) => item.round === ticket.round)));
  } else if (ticket.kind === 'reprint' && rounds.length > 1) {
    for (const each of rounds) {
      lines.push({
        kind: 'text',
        text: `${roundLabel(t, each.number)} - ${when.time(each.created_at ?? Date.now())}`,
      });
      lines.push(...itemLines(items.filter((item) => item.round === each.number)));
      lines.push({ kind: 'gap' });
    }
  } else {
    lines.push(...itemLines(items));
  }

  const note = order.note?.trim();
  const laterRound = ticket.kind === 'round' && ticket.round > 1;
  if (note && !laterRound) {
    lines.push({ kind: 'rule' });
    lines.push({
      kind: 'text',
      text: t('receipt:checker.note', { note }),
      bold: true,
      large: true,
    });
  }
  return lines;
}

export function checkerTestLines(t: Translate): PrintLine[] {
  return [
    { kind: 'text', text: t('receipt:checker.test.title'), center: true, bold: true, wide: true },
    { kind: 'rule' },
    { kind: 'text', text: t('receipt:checker.test.item'), bold: true, large: true },
    { kind: 'text', text: t('receipt:checker.test.option'), indent: true },
    { kind: 'rule' },
    { kind: 'text', text: t('receipt:checker.test.ready'), center: true },
  ];
}
