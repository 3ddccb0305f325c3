import type { ReactNode } from 'react';
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '@/lib/i18n';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const english = createI18n('en');

export type Rendered = {
  container: HTMLElement;
  rerender: (node: ReactNode) => void;
  unmount: () => void;
};

/** Renders into a fresh element of the page, with the English texts. */
export function render(node: ReactNode): Rendered {
  const container = document.createElement('div');
  document.body.appendChild(container);
  let root: Root | null = createRoot(container);
  const wrap = (child: ReactNode) => <I18nextProvider i18n={english}>{child}</I18nextProvider>;
  act(() => root?.render(wrap(node)));
  return {
    container,
    rerender: (next) => act(() => root?.render(wrap(next))),
    unmount: () => {
      act(() => root?.unmount());
      root = null;
      container.remove();
    },
  };
}

export function press(
  key: string,
  target: EventTarget = document.activeElement ?? document.body,
  shiftKey = false,
) {
  act(() => {
    target.dispatchEvent(
      new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true }),
    );
  });
}

export function click(element: Element | null) {
  if (!element) throw new Error('nothing to click');
  act(() => {
    (element as HTMLElement).click();
  });
}
