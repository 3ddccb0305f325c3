import { create } from 'zustand';

export type ToastTone = 'success' | 'error' | 'info';

export type ToastAction = { label: string; run: () => void };

export type Toast = { id: number; tone: ToastTone; text: string; action?: ToastAction };

export const MAX_TOASTS = 3;

/** Errors stay longer: they usually ask the cashier to do something. */
export function toastDuration(tone: ToastTone): number {
  return tone === 'error' ? 5_000 : 3_200;
}

type ToastState = {
  toasts: Toast[];
  show: (tone: ToastTone, text: string, action?: ToastAction) => number;
  dismiss: (id: number) => void;
  runAction: (id: number) => void;
  clear: () => void;
};

let nextId = 1;
const timers = new Map<number, ReturnType<typeof setTimeout>>();

function stopTimer(id: number) {
  const timer = timers.get(id);
  if (timer !== undefined) clearTimeout(timer);
  timers.delete(id);
}

export const useToasts = create<ToastState>()((set, get) => ({
  toasts: [],
  show: (tone, text, action) => {
    const id = nextId++;
    const toast: Toast = action ? { id, tone, text, action } : { id, tone, text };
    const kept = [...get().toasts, toast];
    const dropped = kept.slice(0, Math.max(0, kept.length - MAX_TOASTS));
    for (const old of dropped) stopTimer(old.id);
    set({ toasts: kept.slice(-MAX_TOASTS) });
    timers.set(
      id,
      setTimeout(() => get().dismiss(id), toastDuration(tone)),
    );
    return id;
  },
  dismiss: (id) => {
    stopTimer(id);
    set({ toasts: get().toasts.filter((toast) => toast.id !== id) });
  },
  runAction: (id) => {
    const toast = get().toasts.find((candidate) => candidate.id === id);
    get().dismiss(id);
    toast?.action?.run();
  },
  clear: () => {
    for (const id of timers.keys()) stopTimer(id);
    set({ toasts: [] });
  },
}));

export const toast = {
  success: (text: string, action?: ToastAction) =>
    useToasts.getState().show('success', text, action),
  error: (text: string, action?: ToastAction) => useToasts.getState().show('error', text, action),
  info: (text: string, action?: ToastAction) => useToasts.getState().show('info', text, action),
};
