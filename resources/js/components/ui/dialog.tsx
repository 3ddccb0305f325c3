import { X } from 'lucide-react';
import {
  type KeyboardEvent as ReactKeyboardEvent,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
  useEffect,
  useId,
  useRef,
  useState,
} from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { isTopDialog, pushDialog, removeDialog } from '@/lib/dialog-stack';
import { cn } from '@/lib/cn';
import { isTouchScreen, useMediaQuery } from '@/lib/media';
import { type DragSample, releaseCloses, SLIDE_OUT_MS } from '@/lib/sheet-drag';

export type DialogSize = 'sm' | 'md' | 'lg' | 'xl' | '2xl';

const widths: Record<DialogSize, string> = {
  sm: 'sm:max-w-sm',
  md: 'sm:max-w-md',
  lg: 'sm:max-w-lg',
  xl: 'sm:max-w-xl',
  '2xl': 'sm:max-w-2xl',
};

export type DialogProps = {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  size?: DialogSize;
  /** False while the dialog must not be closed by Escape, backdrop or dragging (e.g. saving). */
  dismissible?: boolean;
  className?: string;
};

const focusable =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function isTextInput(element: Element): boolean {
  if (element instanceof HTMLTextAreaElement) return true;
  if (!(element instanceof HTMLInputElement)) return false;
  return !['button', 'checkbox', 'radio', 'submit', 'reset', 'range', 'color', 'file'].includes(
    element.type,
  );
}

export function Dialog(props: DialogProps) {
  if (!props.open || typeof document === 'undefined') return null;
  return createPortal(<DialogPanel {...props} />, document.body);
}

function DialogPanel({
  onClose,
  title,
  description,
  children,
  footer,
  size = 'md',
  dismissible = true,
  className,
}: DialogProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const descriptionId = useId();
  const panel = useRef<HTMLDivElement>(null);
  const stackId = useRef(0);
  const latest = useRef({ onClose, dismissible });
  useEffect(() => {
    latest.current = { onClose, dismissible };
  });
  const wide = useMediaQuery('(min-width: 640px)');
  const [drag, setDrag] = useState({ offset: 0, dragging: false });
  const samples = useRef<DragSample[]>([]);
  const dragStart = useRef<number | null>(null);

  useEffect(() => {
    const previous = document.activeElement as HTMLElement | null;
    stackId.current = pushDialog(
      () => latest.current.dismissible,
      () => latest.current.onClose(),
    );
    const root = panel.current;
    if (root) {
      const marked = root.querySelector<HTMLElement>('[data-autofocus]');
      // A keyboard popping up over the sheet is worse than no focus on a tablet.
      if (marked && !(isTouchScreen() && isTextInput(marked))) marked.focus();
      else root.focus();
    }
    return () => {
      removeDialog(stackId.current);
      if (previous && document.contains(previous)) previous.focus();
    };
  }, []);

  const trapTab = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Tab' || !panel.current || !isTopDialog(stackId.current)) return;
    const items = [...panel.current.querySelectorAll<HTMLElement>(focusable)];
    if (items.length === 0) {
      event.preventDefault();
      return;
    }
    const first = items[0]!;
    const last = items[items.length - 1]!;
    const active = document.activeElement;
    if (event.shiftKey && (active === first || active === panel.current)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && active === last) {
      event.preventDefault();
      first.focus();
    }
  };

  const onBackdrop = () => {
    if (isTopDialog(stackId.current) && latest.current.dismissible) latest.current.onClose();
  };

  const canDrag = !wide && dismissible;
  const onPointerDown = (event: ReactPointerEvent) => {
    if (!canDrag) return;
    dragStart.current = event.clientY;
    samples.current = [{ time: event.timeStamp, y: event.clientY }];
    (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
  };
  const onPointerMove = (event: ReactPointerEvent) => {
    if (dragStart.current === null) return;
    samples.current.push({ time: event.timeStamp, y: event.clientY });
    if (samples.current.length > 32) samples.current.shift();
    setDrag({ offset: Math.max(0, event.clientY - dragStart.current), dragging: true });
  };
  const onPointerUp = (event: ReactPointerEvent) => {
    if (dragStart.current === null) return;
    const offset = Math.max(0, event.clientY - dragStart.current);
    samples.current.push({ time: event.timeStamp, y: event.clientY });
    dragStart.current = null;
    const height = panel.current?.getBoundingClientRect().height ?? 0;
    if (releaseCloses(offset, height, samples.current)) {
      setDrag({ offset: height || 1000, dragging: false });
      window.setTimeout(() => latest.current.onClose(), SLIDE_OUT_MS);
    } else {
      setDrag({ offset: 0, dragging: false });
    }
  };

  return (
    <div className="fixed inset-0 z-50 flex items-end justify-center sm:items-center sm:p-4">
      <div
        data-testid="dialog-backdrop"
        aria-hidden="true"
        className="absolute inset-0 bg-slate-950/50"
        onClick={onBackdrop}
      />
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={description ? descriptionId : undefined}
        tabIndex={-1}
        onKeyDown={trapTab}
        style={
          drag.offset > 0
            ? {
                transform: `translateY(${drag.offset}px)`,
                transition: drag.dragging ? 'none' : `transform ${SLIDE_OUT_MS}ms ease-out`,
              }
            : undefined
        }
        className={cn(
          'relative flex max-h-[92dvh] w-full flex-col rounded-t-3xl bg-white shadow-xl outline-none',
          'sm:rounded-2xl dark:bg-slate-900',
          widths[size],
          className,
        )}
      >
        <div
          className={cn('px-5 pt-3 pb-2 sm:pt-5', canDrag && 'cursor-grab touch-none')}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerCancel={onPointerUp}
        >
          {canDrag && (
            <div
              aria-label={t('dialog.dragToClose')}
              className="mx-auto mb-3 h-1.5 w-10 rounded-full bg-slate-300 sm:hidden dark:bg-slate-600"
            />
          )}
          <div className="flex items-start gap-3">
            <div className="min-w-0 flex-1">
              <h2 id={titleId} className="text-lg font-bold">
                {title}
              </h2>
              {description && (
                <p id={descriptionId} className="mt-1 text-sm text-slate-600 dark:text-slate-400">
                  {description}
                </p>
              )}
            </div>
            {dismissible && (
              <button
                type="button"
                onClick={onClose}
                aria-label={t('actions.close')}
                className="-m-1 rounded-lg p-1 text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-800"
              >
                <X className="size-5" />
              </button>
            )}
          </div>
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto px-5 py-3">{children}</div>
        {footer && (
          <div className="flex flex-wrap justify-end gap-2 border-t border-slate-100 px-5 py-4 pb-[max(1rem,env(safe-area-inset-bottom))] dark:border-slate-800">
            {footer}
          </div>
        )}
      </div>
    </div>
  );
}
