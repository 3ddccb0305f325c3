// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  NetworkPrintError,
  type PrintJob,
  queueNetworkJob,
  settleNetworkJob,
  toBase64,
} from '@/lib/printing/network';

const job = (status: PrintJob['status'], error: string | null = null): PrintJob => ({
  id: 7,
  printer_id: 2,
  status,
  attempts: 1,
  error,
});

afterEach(() => vi.unstubAllGlobals());

function serverAnswering(...answers: { status: number; body: unknown }[]) {
  const requests: { url: string; init: RequestInit }[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      requests.push({ url, init });
      const next = answers.shift() ?? { status: 500, body: {} };
      return new Response(JSON.stringify(next.body), { status: next.status });
    }),
  );
  return requests;
}

describe('network print jobs', () => {
  it('sends the bytes as Base64 with the XSRF token', async () => {
    document.cookie = 'XSRF-TOKEN=abc%3D';
    const requests = serverAnswering({ status: 201, body: { job: job('queued') } });
    const bytes = Uint8Array.from({ length: 70_000 }, (_, index) => index % 256);
    await queueNetworkJob(2, bytes);
    const body = JSON.parse(String(requests[0]!.init.body)) as { printer_id: number; data: string };
    expect(body.printer_id).toBe(2);
    expect(Uint8Array.from(atob(body.data), (c) => c.charCodeAt(0))).toEqual(bytes);
    expect((requests[0]!.init.headers as Record<string, string>)['X-XSRF-TOKEN']).toBe('abc=');
    expect(toBase64(Uint8Array.from([0, 255]))).toBe('AP8=');
  });

  it('turns a refusal into its code', async () => {
    serverAnswering({ status: 422, body: { errors: { printer_id: 'PRINTER_NOT_AVAILABLE' } } });
    await expect(queueNetworkJob(9, Uint8Array.of(1))).rejects.toMatchObject({
      code: 'PRINTER_NOT_AVAILABLE',
    });
  });

  it('follows a job until it prints, or fails with the reason and the job to retry', async () => {
    serverAnswering(
      { status: 200, body: { job: job('printing') } },
      { status: 200, body: { job: job('printed') } },
    );
    await expect(settleNetworkJob(job('queued'), { interval: 1 })).resolves.toMatchObject({
      status: 'printed',
    });

    serverAnswering({ status: 200, body: { job: job('failed', 'PRINTER_REFUSED') } });
    const failure = await settleNetworkJob(job('queued'), { interval: 1 }).catch((e) => e);
    expect(failure).toBeInstanceOf(NetworkPrintError);
    expect(failure).toMatchObject({ code: 'PRINTER_REFUSED', job: { id: 7 } });
  });
});
