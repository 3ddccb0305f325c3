// Live props: the server names, per page, the props that broadcast events make stale. This
// module decides which channels to hold and when to reload which props; the socket and the
// router are handed in, so the rules can be tested without either.

export type ChannelType = 'public' | 'private' | 'presence' | 'encrypted-private';

export type LiveListener = { channel: { name: string; type?: ChannelType }; events: string[] };

export type LiveProp = { listeners: LiveListener[]; throttle?: number };

export type LiveProps = Record<string, LiveProp>;

export type LiveEventDetail = { props: string[]; channel: string; event: string; payload: unknown };

export const DEFAULT_THROTTLE = 1_000;
/** Events of one burst are collected for this long and answered by a single reload. */
export const COLLECT_WINDOW = 32;

export type LiveHost = {
  /** Subscribes to a channel by its wire name; returns the function that leaves it. */
  subscribe: (
    channel: string,
    onEvent: (event: string, payload: unknown) => void,
    onError: (error: unknown) => void,
  ) => () => void;
  /** Partial reload of the named props; `done` is called when it settled either way. */
  reload: (props: string[], done: () => void) => void;
  isHidden: () => boolean;
  emit: (detail: LiveEventDetail) => void;
  log: (message: string, error: unknown) => void;
  now: () => number;
  setTimer: (callback: () => void, ms: number) => unknown;
  clearTimer: (timer: unknown) => void;
};

export function wireChannelName(channel: LiveListener['channel']): string {
  switch (channel.type ?? 'public') {
    case 'private':
      return `private-${channel.name}`;
    case 'presence':
      return `presence-${channel.name}`;
    case 'encrypted-private':
      return `private-encrypted-${channel.name}`;
    default:
      return channel.name;
  }
}

type PropState = { staleSince: number | null; lastReload: number; inFlight: boolean };

export class LiveController {
  private readonly host: LiveHost;
  private component: string | null = null;
  private entries: LiveProps = {};
  private readonly props = new Map<string, PropState>();
  private readonly channels = new Map<string, () => void>();
  private timer: unknown = null;
  private timerAt = 0;

  constructor(host: LiveHost) {
    this.host = host;
  }

  /** Takes the live props of the page now shown (after every visit, full or partial). */
  setPage(component: string, liveProps: LiveProps | null | undefined): void {
    const entries = liveProps && typeof liveProps === 'object' ? liveProps : {};
    if (component !== this.component) {
      // Another screen: its props share names only by chance, so no throttle carries over.
      this.props.clear();
      this.component = component;
    }
    this.entries = entries;
    for (const name of [...this.props.keys()]) {
      if (!(name in entries)) this.props.delete(name);
    }
    for (const name of Object.keys(entries)) {
      if (!this.props.has(name))
        this.props.set(name, { staleSince: null, lastReload: -Infinity, inFlight: false });
    }
    this.syncChannels();
    this.schedule();
  }

  /** The tab became visible again: stale props are reloaded now. */
  visible(): void {
    this.schedule();
  }

  /** The connection came back after a loss: events may have been missed. */
  reconnected(): void {
    const now = this.host.now();
    for (const state of this.props.values()) state.staleSince ??= now;
    this.schedule();
  }

  dispose(): void {
    for (const leave of this.channels.values()) leave();
    this.channels.clear();
    if (this.timer !== null) this.host.clearTimer(this.timer);
    this.timer = null;
    this.props.clear();
    this.entries = {};
  }

  subscribedChannels(): string[] {
    return [...this.channels.keys()];
  }

  private syncChannels(): void {
    const wanted = new Set<string>();
    for (const entry of Object.values(this.entries)) {
      for (const listener of entry.listeners ?? []) wanted.add(wireChannelName(listener.channel));
    }
    for (const [channel, leave] of this.channels) {
      if (!wanted.has(channel)) {
        leave();
        this.channels.delete(channel);
      }
    }
    for (const channel of wanted) {
      if (this.channels.has(channel)) continue;
      const leave = this.host.subscribe(
        channel,
        (event, payload) => this.onEvent(channel, event, payload),
        (error) => this.host.log(`Live updates: subscription to ${channel} failed`, error),
      );
      this.channels.set(channel, leave);
    }
  }

  private onEvent(channel: string, event: string, payload: unknown): void {
    const now = this.host.now();
    const affected: string[] = [];
    for (const [name, entry] of Object.entries(this.entries)) {
      const listens = (entry.listeners ?? []).some(
        (listener) =>
          wireChannelName(listener.channel) === channel && listener.events.includes(event),
      );
      if (!listens) continue;
      affected.push(name);
      const state = this.props.get(name);
      if (state) state.staleSince ??= now;
    }
    this.host.emit({ props: affected, channel, event, payload });
    if (affected.length > 0) this.schedule();
  }

  private throttleOf(name: string): number {
    const throttle = this.entries[name]?.throttle;
    return typeof throttle === 'number' && throttle >= 0 ? throttle : DEFAULT_THROTTLE;
  }

  private dueAt(name: string, state: PropState): number {
    const staleSince = state.staleSince ?? Infinity;
    return Math.max(staleSince + COLLECT_WINDOW, state.lastReload + this.throttleOf(name));
  }

  private schedule(): void {
    if (this.host.isHidden()) return;
    let next = Infinity;
    for (const [name, state] of this.props) {
      if (state.staleSince === null || state.inFlight) continue;
      next = Math.min(next, this.dueAt(name, state));
    }
    if (next === Infinity) return;
    if (this.timer !== null) {
      if (this.timerAt <= next) return;
      this.host.clearTimer(this.timer);
    }
    this.timerAt = next;
    this.timer = this.host.setTimer(
      () => {
        this.timer = null;
        this.flush();
      },
      Math.max(0, next - this.host.now()),
    );
  }

  private flush(): void {
    if (this.host.isHidden()) return;
    const now = this.host.now();
    const ready: string[] = [];
    for (const [name, state] of this.props) {
      if (state.staleSince === null || state.inFlight) continue;
      if (this.dueAt(name, state) <= now) ready.push(name);
    }
    if (ready.length > 0) {
      const component = this.component;
      for (const name of ready) {
        const state = this.props.get(name)!;
        state.staleSince = null;
        state.inFlight = true;
        state.lastReload = now;
      }
      this.host.reload(ready, () => {
        if (this.component !== component) return;
        for (const name of ready) {
          const state = this.props.get(name);
          if (state) state.inFlight = false;
        }
        this.schedule();
      });
    }
    this.schedule();
  }
}
