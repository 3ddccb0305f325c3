// Whether the live connection is up, for the frame's "reconnecting" mark. The socket reports
// here; the frame decides how long a loss must last before it is worth showing.

type Listener = () => void;

let connected = true;
const listeners = new Set<Listener>();

export function setLiveConnected(value: boolean): void {
  if (connected === value) return;
  connected = value;
  for (const listener of listeners) listener();
}

export function isLiveConnected(): boolean {
  return connected;
}

export function subscribeLiveStatus(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
