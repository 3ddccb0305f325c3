// @vitest-environment happy-dom
import { act, type ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, render, type Rendered } from '@/test/render';
import { useToasts } from '@/stores/toasts';

type VisitOptions = {
  onSuccess?: () => void;
  onError?: (errors: Record<string, string>) => void;
  onFinish?: () => void;
};
const puts: { url: string; body: unknown; options: VisitOptions }[] = [];

vi.mock('@inertiajs/react', () => ({
  router: {
    put: (url: string, body: unknown, options: VisitOptions) => puts.push({ url, body, options }),
  },
  usePage: () => ({
    url: '/settings/sources',
    props: { auth: { user: { id: 1 }, permissions: ['settings.manage'] } },
  }),
  Head: () => null,
  Link: ({ children }: { children: ReactNode }) => <a>{children}</a>,
}));

const { default: Sources } = await import('./Sources');

const sources = [
  { id: 1, code: 'walk_in', name: 'Offline / Walk-in', is_marketplace: false, is_enabled: true },
  { id: 2, code: 'gofood', name: 'GoFood', is_marketplace: true, is_enabled: false },
];

let view: Rendered | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
  puts.length = 0;
  useToasts.getState().clear();
});

const walkInSwitch = () =>
  document.querySelector<HTMLButtonElement>('[data-source="Offline / Walk-in"] [role="switch"]')!;

describe('order source switches', () => {
  it('flips at once, sends only is_enabled, and snaps back with the text when refused', () => {
    view = render(<Sources sources={sources} />);
    expect(walkInSwitch().getAttribute('aria-checked')).toBe('true');

    click(walkInSwitch());
    expect(walkInSwitch().getAttribute('aria-checked')).toBe('false');
    expect(document.querySelector('[data-source="Offline / Walk-in"]')?.textContent).toContain(
      'Hidden on the POS',
    );
    expect(puts).toHaveLength(1);
    expect(puts[0]).toMatchObject({ url: '/settings/sources/1', body: { is_enabled: false } });

    act(() => {
      puts[0]!.options.onError?.({ source: 'LAST_SOURCE' });
      puts[0]!.options.onFinish?.();
    });
    view.rerender(<Sources sources={sources} />);
    expect(walkInSwitch().getAttribute('aria-checked')).toBe('true');
    // Toasts speak the app language, Indonesian outside a page.
    expect(useToasts.getState().toasts.map((toast) => [toast.tone, toast.text])).toEqual([
      ['error', 'Minimal satu sumber pesanan harus aktif.'],
    ]);
  });

  it('shows the stored state once the server accepted the change', () => {
    view = render(<Sources sources={sources} />);
    click(walkInSwitch());
    const saved = sources.map((source) =>
      source.id === 1 ? { ...source, is_enabled: false } : source,
    );
    view.rerender(<Sources sources={saved} />);
    act(() => {
      puts[0]!.options.onSuccess?.();
      puts[0]!.options.onFinish?.();
    });
    expect(walkInSwitch().getAttribute('aria-checked')).toBe('false');
    expect(useToasts.getState().toasts).toEqual([]);
  });
});
