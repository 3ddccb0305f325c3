// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { click, press, render, type Rendered } from '@/test/render';
import { Dialog } from './dialog';
import { openDialogCount } from '@/lib/dialog-stack';

let mounted: Rendered[] = [];
afterEach(() => {
  mounted.forEach((view) => view.unmount());
  mounted = [];
  document.body.innerHTML = '';
});

function show(node: Parameters<typeof render>[0]) {
  const view = render(node);
  mounted.push(view);
  return view;
}

function Stack({ innerDismissible = true }: { innerDismissible?: boolean }) {
  const [outer, setOuter] = useState(true);
  const [inner, setInner] = useState(true);
  return (
    <>
      <Dialog open={outer} onClose={() => setOuter(false)} title="Outer">
        <button type="button">outer button</button>
      </Dialog>
      <Dialog
        open={inner}
        onClose={() => setInner(false)}
        title="Inner"
        dismissible={innerDismissible}
      >
        <input aria-label="first" />
        <button type="button" data-autofocus>
          middle
        </button>
        <button type="button">last</button>
      </Dialog>
    </>
  );
}

const titles = () =>
  [...document.querySelectorAll('[role="dialog"] h2')].map((node) => node.textContent);
const backdrops = () => [...document.querySelectorAll('[data-testid="dialog-backdrop"]')];

describe('dialog stack', () => {
  it('Escape closes only the topmost dialog', () => {
    show(<Stack />);
    expect(titles()).toEqual(['Outer', 'Inner']);
    press('Escape');
    expect(titles()).toEqual(['Outer']);
    press('Escape');
    expect(titles()).toEqual([]);
  });

  it('a dialog that is not dismissible stays, and so does the one below', () => {
    show(<Stack innerDismissible={false} />);
    press('Escape');
    click(backdrops()[1]!);
    click(backdrops()[0]!);
    expect(titles()).toEqual(['Outer', 'Inner']);
  });

  it('the backdrop closes only the topmost dialog', () => {
    show(<Stack />);
    click(backdrops()[0]!);
    expect(titles()).toEqual(['Outer', 'Inner']);
    click(backdrops()[1]!);
    expect(titles()).toEqual(['Outer']);
  });

  it('locks page scrolling while any dialog is open', () => {
    document.body.style.overflow = 'auto';
    show(<Stack />);
    expect(document.body.style.overflow).toBe('hidden');
    press('Escape');
    expect(document.body.style.overflow).toBe('hidden');
    press('Escape');
    expect(document.body.style.overflow).toBe('auto');
    expect(openDialogCount()).toBe(0);
  });

  it('focuses the marked element and cycles Tab within the dialog', () => {
    show(<Stack />);
    expect(document.activeElement?.textContent).toBe('middle');
    const last = [...document.querySelectorAll('button')].find(
      (node) => node.textContent === 'last',
    )!;
    last.focus();
    press('Tab');
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Close');
    const first = document.activeElement!;
    press('Tab', first, true);
    expect(document.activeElement?.textContent).toBe('last');
  });

  it('does not autofocus a text input on a touch screen', () => {
    const matchMedia = vi.spyOn(window, 'matchMedia').mockImplementation(
      (query: string) =>
        ({
          matches: query === '(pointer: coarse)',
          addEventListener() {},
          removeEventListener() {},
        }) as never,
    );
    show(
      <Dialog open onClose={() => {}} title="Note">
        <input aria-label="note" data-autofocus />
      </Dialog>,
    );
    expect(document.activeElement?.getAttribute('role')).toBe('dialog');
    matchMedia.mockRestore();
  });

  it('gives focus back to the element that opened it', () => {
    function Opener() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            open
          </button>
          <Dialog open={open} onClose={() => setOpen(false)} title="T">
            body
          </Dialog>
        </>
      );
    }
    show(<Opener />);
    const opener = [...document.querySelectorAll('button')].find(
      (node) => node.textContent === 'open',
    )!;
    opener.focus();
    click(opener);
    expect(document.activeElement).not.toBe(opener);
    press('Escape');
    expect(document.activeElement).toBe(opener);
  });
});
