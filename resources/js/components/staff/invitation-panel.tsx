import { router } from '@inertiajs/react';
import { Check, Copy, MessageCircle } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { routeErrors } from '@/components/settings/form-errors';
import { inviteState, type Member } from '@/components/staff/member';
import { Button } from '@/components/ui/button';
import { TextInput } from '@/components/ui/inputs';
import { dateFormatters } from '@/lib/format';
import { useLanguageTexts } from '@/components/ui/use-language-texts';
import { i18n, toLanguage } from '@/lib/i18n';
import { whatsappLink } from '@/lib/phone';
import { toast } from '@/stores/toasts';

export type Invitation = { url: string; expires_at: string };

export const COPIED_MS = 2_000;

/** The WhatsApp message, in the member's own language, with the date in the outlet's zone. */
export function invitationMessage(
  member: Pick<Member, 'name' | 'locale'>,
  business: string,
  invitation: Invitation,
  timezone: string | undefined,
): string {
  const language = toLanguage(member.locale);
  const t = i18n.getFixedT(language, 'staff');
  const date = dateFormatters(language, timezone).dateTime(invitation.expires_at);
  return [
    t('invite.message.greeting', { name: member.name, business }),
    '',
    t('invite.message.open'),
    invitation.url,
    '',
    t('invite.message.valid', { date }),
  ].join('\n');
}

/**
 * Copies through the clipboard; where the browser refuses (plain http on the shop's network),
 * selects the field's text and uses the copy command, which still works there.
 */
export async function copyText(text: string, field: HTMLInputElement | null): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    if (!field) return false;
    field.focus();
    field.select();
    try {
      return document.execCommand('copy');
    } catch {
      return false;
    }
  }
}

export function InvitationPanel({
  member,
  business,
  timezone,
}: {
  member: Member;
  business: string;
  timezone: string | undefined;
}) {
  const { t, i18n: current } = useTranslation('staff');
  // The message goes out in the member's language, which this screen may not have loaded.
  useLanguageTexts(toLanguage(member.locale), 'staff');
  const [invitation, setInvitation] = useState<Invitation | null>(null);
  const [processing, setProcessing] = useState(false);
  const [copied, setCopied] = useState(false);
  const fieldBox = useRef<HTMLDivElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const state = inviteState(member);
  const name = member.name;

  // The link arrives as a flash value of the redirect; copy it before a later reload drops it.
  useEffect(
    () =>
      router.on('flash', (event) => {
        const value = (event.detail.flash as Record<string, unknown> | undefined)?.invitation;
        if (value && typeof value === 'object' && 'url' in value)
          setInvitation(value as Invitation);
      }),
    [],
  );
  useEffect(() => () => clearTimeout(timer.current), []);

  const create = () => {
    router.post(
      `/staff/${member.id}/invitation`,
      {},
      {
        preserveScroll: true,
        preserveState: true,
        onStart: () => setProcessing(true),
        onFinish: () => setProcessing(false),
        onError: (errors) => routeErrors(errors, []),
      },
    );
  };

  const copy = async () => {
    if (!invitation) return;
    if (!(await copyText(invitation.url, fieldBox.current?.querySelector('input') ?? null))) return;
    toast.success(t('invite.linkCopied'));
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  const validUntil = invitation
    ? dateFormatters(current.language, timezone).dateTime(invitation.expires_at)
    : '';

  return (
    <section
      className="mt-6 flex flex-col gap-3 border-t border-slate-100 pt-5 dark:border-slate-800"
      data-testid="invitation"
    >
      <h3 className="text-sm font-semibold">{t('invite.title')}</h3>
      {!invitation && (
        <>
          <p className="text-sm text-slate-600 dark:text-slate-400">
            {t(`invite.${state}`, { name })}
          </p>
          <div>
            <Button variant="outline" onClick={create} loading={processing}>
              {state === 'pending' ? t('invite.createNew') : t('invite.create')}
            </Button>
          </div>
        </>
      )}
      {invitation && (
        <>
          <p className="text-sm text-slate-700 dark:text-slate-300">
            {t('invite.onlyTo', { name })}
          </p>
          <div className="flex gap-2" ref={fieldBox}>
            <TextInput
              readOnly
              value={invitation.url}
              aria-label={t('invite.linkLabel')}
              data-testid="invitation-url"
              onFocus={(event) => event.target.select()}
              className="font-mono text-xs sm:text-xs"
            />
            <Button
              variant="outline"
              onClick={() => void copy()}
              className="shrink-0"
              data-testid="invitation-copy"
            >
              {copied ? <Check className="size-4" /> : <Copy className="size-4" />}
              {copied ? t('invite.copied') : t('invite.copy')}
            </Button>
          </div>
          <div className="flex flex-wrap items-center gap-3">
            <a
              href={whatsappLink(null, invitationMessage(member, business, invitation, timezone))}
              target="_blank"
              rel="noreferrer"
              data-testid="invitation-whatsapp"
              className="inline-flex h-10 items-center gap-2 rounded-xl bg-emerald-600 px-4 text-sm font-semibold text-white hover:bg-emerald-700"
            >
              <MessageCircle className="size-4" />
              {t('invite.whatsapp')}
            </a>
          </div>
          <p className="text-xs text-slate-500 dark:text-slate-400">
            {t('invite.validUntil', { date: validUntil })}
          </p>
          <div>
            <Button variant="ghost" size="sm" onClick={create} loading={processing}>
              {t('invite.createNew')}
            </Button>
          </div>
        </>
      )}
    </section>
  );
}
