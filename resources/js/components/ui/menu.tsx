import { type ReactNode, useEffect, useId, useLayoutEffect, useRef, useState } from 'react';
import { cn } from '@/lib/cn';

export type MenuProps = {
  /** The button that opens the menu; it receives the open state and the toggle. */
  trigger: (state: { open: boolean; toggle: () => void }) => ReactNode;
  children: ReactNode | ((close: () => void) => ReactNode);
  align?: 'start' | 'end';
  side?: 'top' | 'bottom';
  className?: string;
  label?: string;
};

/**
 * A popover menu; a pointer press outside it or Escape closes it. Escape closes only the menu,
 * not the sheet or side bar it was opened in, and focus goes back to the button that opened it.
 */
export function Menu({
  trigger,
  children,
  align = 'start',
  side = 'bottom',
  className,
  label,
}: MenuProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const popover = useRef<HTMLDivElement>(null);
  const id = useId();

  // Anchored to its button, a menu can reach past the screen edge on a phone (a button near the
  // left with the menu aligned to its right edge): move it back inside before it paints.
  useLayoutEffect(() => {
    const element = popover.current;
    if (!open || !element) return;
    const box = element.getBoundingClientRect();
    const margin = 8;
    const right = document.documentElement.clientWidth || window.innerWidth;
    let shift = 0;
    if (box.left < margin) shift = margin - box.left;
    else if (box.right > right - margin)
      shift = Math.max(right - margin - box.right, margin - box.left);
    element.style.transform = shift ? `translateX(${shift}px)` : '';
  }, [open]);

  // Found by id rather than the ref: this runs from the items, which render with it.
  const closeToTrigger = () => {
    setOpen(false);
    const box = document.getElementById(id);
    box?.querySelector<HTMLElement>('[aria-haspopup], button')?.focus();
  };

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) setOpen(false);
    };
    // On the window and in the capture phase: before the dialogs and the side bar, which
    // listen on the document, so they stay open.
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      closeToTrigger();
    };
    document.addEventListener('pointerdown', onPointerDown);
    window.addEventListener('keydown', onKeyDown, true);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown);
      window.removeEventListener('keydown', onKeyDown, true);
    };
  });

  const close = closeToTrigger;
  return (
    <div ref={root} id={id} className="relative">
      {trigger({ open, toggle: () => setOpen((value) => !value) })}
      {open && (
        <div
          ref={popover}
          role="menu"
          aria-label={label}
          className={cn(
            'absolute z-40 max-w-[calc(100vw-1rem)] min-w-56 rounded-2xl border border-slate-200 bg-white p-1.5 shadow-xl dark:border-slate-700 dark:bg-slate-900',
            align === 'end' ? 'right-0' : 'left-0',
            side === 'top' ? 'bottom-full mb-2' : 'top-full mt-2',
            className,
          )}
        >
          {typeof children === 'function' ? children(close) : children}
        </div>
      )}
    </div>
  );
}

export function MenuItem({
  onSelect,
  children,
  tone = 'default',
  selected,
  icon,
}: {
  onSelect: () => void;
  children: ReactNode;
  tone?: 'default' | 'danger';
  selected?: boolean;
  icon?: ReactNode;
}) {
  return (
    <button
      type="button"
      role={selected === undefined ? 'menuitem' : 'menuitemradio'}
      aria-checked={selected}
      onClick={onSelect}
      className={cn(
        'flex w-full items-center gap-2.5 rounded-xl px-3 py-2 text-left text-sm',
        tone === 'danger'
          ? 'text-red-600 hover:bg-red-50 dark:text-red-400 dark:hover:bg-red-500/10'
          : 'hover:bg-slate-100 dark:hover:bg-slate-800',
        selected && 'font-semibold text-brand-700 dark:text-brand-100',
      )}
    >
      {icon}
      <span className="flex-1">{children}</span>
      {selected && <span aria-hidden="true">✓</span>}
    </button>
  );
}

export function MenuLabel({ children }: { children: ReactNode }) {
  return (
    <div className="px-3 pt-2 pb-1 text-xs font-semibold tracking-wide text-slate-500 uppercase dark:text-slate-400">
      {children}
    </div>
  );
}

export function MenuSeparator() {
  return <div role="separator" className="my-1.5 h-px bg-slate-200 dark:bg-slate-700" />;
}
