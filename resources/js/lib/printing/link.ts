// Receipt links go to customers' phones, so they must never point at this computer's loopback
// name: on the shop's computer the server's address on the local network is used instead.

const loopbackHosts = new Set(['localhost', '127.0.0.1', '[::1]', '::1']);

export type PageLocation = { origin: string; hostname: string };

export function receiptLink(token: string, location: PageLocation, lanUrl?: string | null): string {
  const origin =
    lanUrl && loopbackHosts.has(location.hostname) ? lanUrl.replace(/\/+$/, '') : location.origin;
  return `${origin}/r/${encodeURIComponent(token)}`;
}
