import { router } from '@inertiajs/react';
import { ArrowLeft, Lock, Mail } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Avatar } from '@/components/ui/avatar';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { PinKeypad } from '@/components/ui/pin-keypad';
import type { BadgeTone } from '@/lib/colors';
import { translateError } from '@/lib/i18n';
import { filterPin, pinKey, pinLength } from '@/lib/pin';
import { retryWhenExpired } from '@/lib/requests';

export type TerminalStaff = { id: number; name: string; role: string; pin_length: number | null };

export type Terminal = { name?: string; outlet: string; staff: TerminalStaff[] };

const roleTones: Record<string, BadgeTone> = {
  owner: 'violet',
  manager: 'blue',
  cashier: 'green',
  kitchen: 'amber',
};

/** The PIN mode of a shared terminal's sign-in page: pick a person, then type their PIN. */
export function PinSignIn({
  terminal,
  onUseEmail,
}: {
  terminal: Terminal;
  onUseEmail: () => void;
}) {
  const { t } = useTranslation('auth');
  const [person, setPerson] = useState<TerminalStaff | null>(null);
  return (
    // Spacing tightens on short screens so the e-mail way out stays in view under the keypad.
    <div className="flex flex-col gap-6 [@media(max-height:56rem)]:gap-4">
      <p className="inline-flex items-center gap-2 self-start rounded-full bg-brand-50 px-3 py-1 text-sm font-medium text-brand-700 dark:bg-brand-500/15 dark:text-brand-100">
        <Lock className="size-4" aria-hidden="true" />
        {t('pin.terminal', { outlet: terminal.outlet })}
      </p>
      {person ? (
        <PinEntry key={person.id} person={person} onBack={() => setPerson(null)} />
      ) : (
        <StaffList staff={terminal.staff} onPick={setPerson} />
      )}
      <Button variant="ghost" onClick={onUseEmail} className="self-center">
        <Mail className="size-4" aria-hidden="true" />
        {t('pin.withEmail')}
      </Button>
    </div>
  );
}

function StaffList({
  staff,
  onPick,
}: {
  staff: TerminalStaff[];
  onPick: (person: TerminalStaff) => void;
}) {
  const { t } = useTranslation('auth');
  const { t: common } = useTranslation();
  return (
    <div className="flex flex-col gap-5">
      <div>
        <h1 className="text-2xl font-bold tracking-tight">{t('pin.title')}</h1>
        <p className="mt-1 text-slate-600 dark:text-slate-400">{t('pin.subtitle')}</p>
      </div>
      {staff.length === 0 ? (
        <p className="rounded-2xl border border-dashed border-slate-300 px-4 py-8 text-center text-slate-600 dark:border-slate-700 dark:text-slate-400">
          {t('pin.empty')}
        </p>
      ) : (
        <ul className="grid grid-cols-2 gap-3 sm:grid-cols-3">
          {staff.map((member) => (
            <li key={member.id}>
              <button
                type="button"
                onClick={() => onPick(member)}
                data-testid="pin-person"
                className="flex w-full flex-col items-center gap-2 rounded-2xl border border-slate-200 bg-white p-4 text-center shadow-sm hover:border-brand-600 focus-visible:outline-2 focus-visible:outline-brand-600 dark:border-slate-700 dark:bg-slate-900"
              >
                <Avatar name={member.name} size="lg" />
                <span className="w-full truncate font-semibold" data-testid="pin-person-name">
                  {member.name}
                </span>
                <Badge tone={roleTones[member.role] ?? 'gray'}>
                  {common(`roles.${member.role}`)}
                </Badge>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);
}

function PinEntry({ person, onBack }: { person: TerminalStaff; onBack: () => void }) {
  const { t } = useTranslation('auth');
  const length = pinLength(person.pin_length);
  const [pin, setPin] = useState('');
  const [checking, setChecking] = useState(false);
  const [error, setError] = useState('');
  const [attempt, setAttempt] = useState(0);
  // Refs, not state: two keys pressed within one render must see each other and the request.
  const typed = useRef('');
  const busy = useRef(false);
  const dots = useRef<HTMLDivElement>(null);

  const update = (next: string) => {
    typed.current = next;
    setPin(next);
  };

  const send = (value: string, retried = false) => {
    busy.current = true;
    setChecking(true);
    router.post(
      '/pin-login',
      { user_id: person.id, pin: value },
      {
        preserveState: true,
        preserveScroll: true,
        onHttpException: retryWhenExpired(() => send(value, true), retried),
        onError: (errors) => {
          setError(translateError(errors.pin || errors.user_id));
          setAttempt((count) => count + 1);
        },
        // Refused, or no answer at all (the shell's toast says why): a fresh start either way.
        onFinish: () => {
          busy.current = false;
          setChecking(false);
          update('');
        },
      },
    );
  };

  const type = (digit: string) => {
    if (busy.current) return;
    setError('');
    const next = filterPin(typed.current + digit, length);
    if (next === typed.current) return;
    update(next);
    if (next.length === length) send(next);
  };

  const erase = () => {
    if (busy.current || typed.current === '') return;
    update(typed.current.slice(0, -1));
  };

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || isEditable(event.target)) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        onBack();
        return;
      }
      const key = pinKey(event);
      if (key === null) return;
      event.preventDefault();
      if (key === 'backspace') erase();
      else type(key);
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  });

  // The row slides in when shown and again after a refusal, so a wrong PIN is noticed.
  useEffect(() => {
    const row = dots.current;
    if (!row?.animate || window.matchMedia?.('(prefers-reduced-motion: reduce)').matches) return;
    row.animate(
      attempt === 0
        ? [
            { opacity: 0, transform: 'translateY(8px)' },
            { opacity: 1, transform: 'none' },
          ]
        : [
            { transform: 'translateX(0)' },
            { transform: 'translateX(-10px)' },
            { transform: 'translateX(10px)' },
            { transform: 'translateX(-6px)' },
            { transform: 'translateX(0)' },
          ],
      { duration: attempt === 0 ? 220 : 360, easing: 'ease-out' },
    );
  }, [attempt]);

  return (
    <div className="flex flex-col items-center gap-5 [@media(max-height:56rem)]:gap-3">
      <button
        type="button"
        onClick={onBack}
        className="inline-flex items-center gap-1.5 self-start rounded-lg px-2 py-1 text-sm font-medium text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800"
      >
        <ArrowLeft className="size-4" aria-hidden="true" />
        {t('pin.switchPerson')}
      </button>
      <Avatar
        name={person.name}
        size="xl"
        className="[@media(max-height:56rem)]:size-16 [@media(max-height:56rem)]:text-xl"
      />
      <div className="text-center">
        <h1 className="text-2xl font-bold tracking-tight">
          {t('pin.greeting', { name: person.name })}
        </h1>
        <p className="mt-1 text-slate-600 dark:text-slate-400">{t('pin.enter')}</p>
      </div>
      <div ref={dots} className="flex gap-3" data-testid="pin-dots">
        {Array.from({ length }, (_, index) => (
          <span
            key={index}
            aria-hidden="true"
            className={
              index < pin.length
                ? 'size-4 rounded-full bg-brand-600'
                : 'size-4 rounded-full border-2 border-slate-300 dark:border-slate-600'
            }
          />
        ))}
        <span role="status" className="sr-only">
          {t('pin.progress', { count: pin.length, total: length })}
        </span>
      </div>
      <p
        className="min-h-6 text-center text-sm"
        role={error ? 'alert' : undefined}
        data-testid={error ? 'pin-error' : undefined}
      >
        {checking ? (
          <span className="text-slate-600 dark:text-slate-400">{t('pin.checking')}</span>
        ) : (
          error && <span className="text-red-600 dark:text-red-400">{error}</span>
        )}
      </p>
      <div className="w-full max-w-xs">
        <PinKeypad onDigit={type} onBackspace={erase} disabled={checking} />
      </div>
    </div>
  );
}
