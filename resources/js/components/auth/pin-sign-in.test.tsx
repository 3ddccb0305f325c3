// @vitest-environment happy-dom
import { router } from '@inertiajs/react';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setLanguage } from '@/lib/i18n';
import { click, press, render, type Rendered } from '@/test/render';
import { PinSignIn, type Terminal } from './pin-sign-in';

type Options = {
  onError?: (errors: Record<string, string>) => void;
  onFinish?: () => void;
};

const terminal: Terminal = {
  outlet: 'Blok M',
  staff: [
    { id: 7, name: 'Budi Kasir', role: 'cashier', pin_length: 4 },
    { id: 9, name: 'Sari Dewi', role: 'owner', pin_length: 6 },
  ],
};

let view: Rendered | null = null;
let posts: { data: unknown; options: Options }[] = [];

beforeEach(() => {
  // Error codes are translated by the shell's own instance; the rendered texts are English.
  setLanguage('en');
  posts = [];
  vi.spyOn(router, 'post').mockImplementation((_url, data, options) => {
    posts.push({ data, options: options as Options });
  });
});

afterEach(() => {
  view?.unmount();
  view = null;
  vi.restoreAllMocks();
});

const text = () => view?.container.textContent ?? '';
const person = (name: string) =>
  [...document.querySelectorAll('[data-testid="pin-person"]')].find((node) =>
    node.textContent?.includes(name),
  ) ?? null;
const progress = () => document.querySelector('[role="status"]')?.textContent;

function open(name: string) {
  view = render(<PinSignIn terminal={terminal} onUseEmail={() => {}} />);
  click(person(name));
}

describe('PIN sign-in', () => {
  it('sends the PIN by itself at the member length and ignores keys while checking', () => {
    open('Budi Kasir');
    for (const digit of ['1', '2', '3']) press(digit, document.body);
    expect(posts).toHaveLength(0);
    expect(progress()).toBe('3 of 4 PIN digits');
    press('4', document.body);
    expect(posts.map((post) => post.data)).toEqual([{ user_id: 7, pin: '1234' }]);
    expect(text()).toContain('Checking PIN…');

    // Typed while the first request runs: neither a second request nor a changed PIN.
    for (const digit of ['5', '6', '7', '8']) press(digit, document.body);
    press('Backspace', document.body);
    expect(posts).toHaveLength(1);
  });

  it('clears the PIN and shows the refusal, and a new digit clears the error', () => {
    open('Budi Kasir');
    for (const digit of ['9', '9', '9', '9']) press(digit, document.body);
    act(() => {
      posts[0]?.options.onError?.({ pin: 'INVALID_PIN' });
      posts[0]?.options.onFinish?.();
    });
    expect(text()).toContain('Wrong PIN.');
    expect(progress()).toBe('0 of 4 PIN digits');
    press('1', document.body);
    expect(text()).not.toContain('Wrong PIN.');
    expect(progress()).toBe('1 of 4 PIN digits');
  });

  it('reports the refusal of user_id when pin has none', () => {
    open('Sari Dewi');
    for (const digit of '123456') press(digit, document.body);
    act(() => {
      posts[0]?.options.onError?.({ user_id: 'INVALID_PIN' });
      posts[0]?.options.onFinish?.();
    });
    expect(text()).toContain('Wrong PIN.');
  });

  it('ignores Backspace on an empty PIN and shortcut keys, and Escape goes back', () => {
    open('Sari Dewi');
    press('Backspace', document.body);
    expect(progress()).toBe('0 of 6 PIN digits');
    act(() => {
      document.body.dispatchEvent(
        new KeyboardEvent('keydown', { key: '1', ctrlKey: true, bubbles: true }),
      );
    });
    expect(progress()).toBe('0 of 6 PIN digits');
    press('Escape', document.body);
    expect(person('Budi Kasir')).not.toBeNull();
    expect(text()).toContain("Who's on shift?");
  });

  it('says so when nobody at the outlet has a PIN', () => {
    view = render(<PinSignIn terminal={{ outlet: 'Blok M', staff: [] }} onUseEmail={() => {}} />);
    expect(text()).toContain('Shared terminal · Blok M');
    expect(text()).toContain('No staff with a PIN at this outlet yet.');
  });
});
