// @vitest-environment happy-dom
import { act, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, press, render, type Rendered } from '@/test/render';
import { Button } from './button';
import { Dialog } from './dialog';
import { Menu, MenuItem } from './menu';
import { MoneyInput, parseMoneyTyping } from './money-input';
import { QuantityStepper } from './quantity-stepper';

let view: Rendered | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
});

const button = (name: string) =>
  [...document.querySelectorAll('button')].find(
    (node) => node.getAttribute('aria-label') === name || node.textContent === name,
  ) as HTMLButtonElement;

describe('quantity stepper', () => {
  function Stepper({ start, min, max }: { start: number; min?: number; max?: number }) {
    const [value, setValue] = useState(start);
    return <QuantityStepper value={value} onChange={setValue} min={min} max={max} />;
  }

  it('disables minus and plus at the bounds', () => {
    view = render(<Stepper start={2} min={1} max={3} />);
    expect(button('Decrease').disabled).toBe(false);
    click(button('Decrease'));
    expect(button('Decrease').disabled).toBe(true);
    click(button('Increase'));
    click(button('Increase'));
    expect(view.container.textContent).toContain('3');
    expect(button('Increase').disabled).toBe(true);
  });

  it('defaults to 1 … 999', () => {
    view = render(<Stepper start={999} />);
    expect(button('Increase').disabled).toBe(true);
    expect(button('Decrease').disabled).toBe(false);
  });
});

describe('money input', () => {
  it.each([
    ['12.500', 12500],
    ['Rp 7a5', 75],
    ['', null],
    ['abc', null],
    ['99999999999', 9_999_999_999],
    ['123456789012345678901234', 9_999_999_999],
  ])('typing %j gives %j', (text, value) => {
    expect(parseMoneyTyping(text)).toBe(value);
  });

  it('shows the grouped digits after "Rp"', () => {
    const change = vi.fn();
    view = render(<MoneyInput value={1250000} onChange={change} aria-label="amount" />);
    const input = view.container.querySelector('input')!;
    expect(input.value).toBe('1.250.000');
    expect(view.container.textContent).toContain('Rp');
  });
});

describe('button', () => {
  it('is disabled and busy while loading', () => {
    const clicked = vi.fn();
    view = render(
      <Button loading onClick={clicked}>
        Pay
      </Button>,
    );
    const node = view.container.querySelector('button')!;
    expect(node.disabled).toBe(true);
    expect(node.getAttribute('aria-busy')).toBe('true');
    expect(node.querySelector('[role="status"]')).not.toBeNull();
  });
});

describe('menu popover', () => {
  const open = () => document.querySelector('[role="menu"]') !== null;

  function renderMenu(onSelect = vi.fn()) {
    view = render(
      <div>
        <p id="outside">outside</p>
        <Menu trigger={({ toggle }) => <button onClick={toggle}>Open</button>}>
          <MenuItem onSelect={onSelect}>First</MenuItem>
        </Menu>
      </div>,
    );
  }

  it('closes on a pointer press outside, not inside', () => {
    renderMenu();
    click(button('Open'));
    expect(open()).toBe(true);
    act(() => {
      document
        .querySelector('[role="menuitem"]')!
        .dispatchEvent(new Event('pointerdown', { bubbles: true }));
    });
    expect(open()).toBe(true);
    act(() => {
      document
        .getElementById('outside')!
        .dispatchEvent(new Event('pointerdown', { bubbles: true }));
    });
    expect(open()).toBe(false);
  });

  it.each([
    ['reaching past the left edge moves right', -120, 104, 'translateX(128px)'],
    ['reaching past the right edge moves left', 900, 1124, 'translateX(-108px)'],
    ['inside the screen stays put', 100, 324, ''],
  ])('keeps the menu on the screen: %s', (_case, left, right, transform) => {
    vi.spyOn(document.documentElement, 'clientWidth', 'get').mockReturnValue(1024);
    const box = vi
      .spyOn(HTMLElement.prototype, 'getBoundingClientRect')
      .mockImplementation(function (this: HTMLElement) {
        return this.getAttribute('role') === 'menu'
          ? ({ left, right, width: right - left } as DOMRect)
          : ({ left: 0, right: 0, width: 0 } as DOMRect);
      });
    renderMenu();
    click(button('Open'));
    expect(document.querySelector<HTMLElement>('[role="menu"]')!.style.transform).toBe(transform);
    box.mockRestore();
    vi.restoreAllMocks();
  });

  it('closes on Escape', () => {
    renderMenu();
    click(button('Open'));
    press('Escape');
    expect(open()).toBe(false);
  });

  it('gives focus back to its button after an item is chosen', () => {
    const onSelect = vi.fn();
    view = render(
      <Menu
        trigger={({ toggle }) => (
          <button onClick={toggle} aria-haspopup="menu">
            Open
          </button>
        )}
      >
        {(close) => (
          <MenuItem
            onSelect={() => {
              close();
              onSelect();
            }}
          >
            First
          </MenuItem>
        )}
      </Menu>,
    );
    click(button('Open'));
    const item = document.querySelector<HTMLElement>('[role="menuitem"]')!;
    item.focus();
    click(item);
    expect(onSelect).toHaveBeenCalledTimes(1);
    expect(open()).toBe(false);
    expect(document.activeElement).toBe(button('Open'));
  });

  it('Escape in a menu inside a sheet closes the menu only', () => {
    const onClose = vi.fn();
    view = render(
      <Dialog open onClose={onClose} title="Sheet">
        <Menu trigger={({ toggle }) => <button onClick={toggle}>Open</button>}>
          <MenuItem onSelect={() => {}}>First</MenuItem>
        </Menu>
      </Dialog>,
    );
    click(button('Open'));
    press('Escape');
    expect(open()).toBe(false);
    expect(onClose).not.toHaveBeenCalled();
    press('Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
