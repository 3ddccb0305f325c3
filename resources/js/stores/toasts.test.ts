import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useToasts } from './toasts';

const texts = () => useToasts.getState().toasts.map((toast) => toast.text);

describe('toast store', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    useToasts.getState().clear();
  });
  afterEach(() => vi.useRealTimers());

  it('keeps at most three, dropping the oldest', () => {
    const { show } = useToasts.getState();
    show('info', 'one');
    show('info', 'two');
    show('info', 'three');
    show('success', 'four');
    expect(texts()).toEqual(['two', 'three', 'four']);
  });

  it.each([
    ['error', 5_000],
    ['success', 3_200],
    ['info', 3_200],
  ] as const)('a %s toast stays %d ms', (tone, duration) => {
    useToasts.getState().show(tone, 'text');
    vi.advanceTimersByTime(duration - 1);
    expect(texts()).toEqual(['text']);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual([]);
  });

  it('a pushed-out toast does not dismiss a newer one later', () => {
    const { show } = useToasts.getState();
    show('error', 'a');
    show('info', 'b');
    show('info', 'c');
    show('error', 'd');
    vi.advanceTimersByTime(3_200);
    expect(texts()).toEqual(['d']);
  });

  it('runs the action once and dismisses the toast', () => {
    const run = vi.fn();
    const id = useToasts.getState().show('info', 'Removed', { label: 'Undo', run });
    useToasts.getState().show('info', 'other');
    useToasts.getState().runAction(id);
    useToasts.getState().runAction(id);
    expect(run).toHaveBeenCalledTimes(1);
    expect(texts()).toEqual(['other']);
  });
});
