// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, render, type Rendered } from '@/test/render';
import { usePrinters } from '@/stores/printer-store';

vi.mock('@inertiajs/react', () => ({
  usePage: () => ({ props: {} }),
  router: { on: () => () => {} },
}));

const { PaperChoice } = await import('@/components/receipt/printer-dialog');

let view: Rendered | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
});

describe('the paper width choice', () => {
  it.each([
    ['receipt', 'checker'],
    ['checker', 'receipt'],
  ] as const)('remembers the width for the %s printer only', (role, other) => {
    usePrinters.getState().setPaper(role, 58);
    usePrinters.getState().setPaper(other, 58);
    view = render(<PaperChoice role={role} paper={58} />);
    const wide = [...view.container.querySelectorAll('[role="radio"]')].find(
      (option) => option.textContent === '80 mm',
    );
    click(wide ?? null);
    expect(usePrinters.getState().paper[role]).toBe(80);
    expect(usePrinters.getState().paper[other]).toBe(58);
  });
});
