// Network printers print through the shop's computer: the browser hands the ticket's bytes to
// the server, which sends them to the printer and keeps the job's state for the screen to follow.

export type PrinterRoleSetting = 'receipt' | 'checker' | 'both';

export type NetworkPrinter = {
  id: number;
  name: string;
  host: string;
  port: number;
  paper: number;
  role: PrinterRoleSetting;
  is_enabled: boolean;
};

export type PrintJobStatus = 'queued' | 'printing' | 'printed' | 'failed';

export type PrintJob = {
  id: number;
  printer_id: number;
  status: PrintJobStatus;
  attempts: number;
  error: string | null;
};

/** The server refused the job (its code), or could not be reached. */
export class NetworkPrintError extends Error {
  constructor(
    readonly code: string,
    readonly job: PrintJob | null = null,
  ) {
    super(code);
    this.name = 'NetworkPrintError';
  }
}

export function printsFor(printer: NetworkPrinter, role: 'receipt' | 'checker'): boolean {
  return printer.is_enabled && (printer.role === role || printer.role === 'both');
}

/** The printers that take this role; printers made for it alone come before shared ones. */
export function printersFor(
  printers: NetworkPrinter[] | null | undefined,
  role: 'receipt' | 'checker',
) {
  return (printers ?? [])
    .filter((printer) => printsFor(printer, role))
    .sort((a, b) => Number(b.role === role) - Number(a.role === role) || a.id - b.id);
}

export function toBase64(bytes: Uint8Array): string {
  let text = '';
  for (let at = 0; at < bytes.length; at += 0x8000)
    text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(text);
}

function xsrfToken(): string {
  const match = /(?:^|; )XSRF-TOKEN=([^;]*)/.exec(document.cookie);
  return match ? decodeURIComponent(match[1]!) : '';
}

async function call(method: string, url: string, body?: unknown): Promise<PrintJob> {
  let response: Response;
  try {
    response = await fetch(url, {
      method,
      credentials: 'same-origin',
      headers: {
        Accept: 'application/json',
        'Content-Type': 'application/json',
        'X-Requested-With': 'XMLHttpRequest',
        'X-XSRF-TOKEN': xsrfToken(),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  } catch {
    throw new NetworkPrintError('OFFLINE');
  }
  const answer = (await response.json().catch(() => null)) as {
    job?: PrintJob;
    errors?: Record<string, string>;
  } | null;
  if (response.ok && answer?.job) return answer.job;
  const code = answer?.errors ? Object.values(answer.errors)[0] : undefined;
  throw new NetworkPrintError(code ?? `HTTP_${response.status}`);
}

export function queueNetworkJob(printerId: number, bytes: Uint8Array): Promise<PrintJob> {
  return call('POST', '/print-jobs', { printer_id: printerId, data: toBase64(bytes) });
}

export function fetchNetworkJob(id: number): Promise<PrintJob> {
  return call('GET', `/print-jobs/${id}`);
}

export function retryNetworkJob(id: number): Promise<PrintJob> {
  return call('POST', `/print-jobs/${id}/retry`, {});
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Follows a job until it is printed or has failed. The queue retries an unreachable printer
 * for about half a minute, so the wait is bounded a little above that; a job still queued then
 * counts as failed with its last reason.
 */
export async function settleNetworkJob(
  job: PrintJob,
  { interval = 700, limit = 45_000 }: { interval?: number; limit?: number } = {},
): Promise<PrintJob> {
  let current = job;
  const deadline = Date.now() + limit;
  while (current.status === 'queued' || current.status === 'printing') {
    if (Date.now() > deadline)
      throw new NetworkPrintError(current.error ?? 'PRINTER_TIMEOUT', current);
    await sleep(interval);
    try {
      current = await fetchNetworkJob(current.id);
    } catch {
      // A lost request is asked again; the job goes on on the server.
    }
  }
  if (current.status === 'failed') throw new NetworkPrintError(current.error ?? 'unknown', current);
  return current;
}
