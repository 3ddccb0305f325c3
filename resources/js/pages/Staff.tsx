import { Head, Link, usePage } from '@inertiajs/react';
import { Plus, Tablet } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Member } from '@/components/staff/member';
import { RoleBadge } from '@/components/staff/role-badge';
import { StaffFormDialog } from '@/components/staff/staff-form-dialog';
import { Avatar } from '@/components/ui/avatar';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card, PageHeader } from '@/components/ui/card';
import { useSharedProps } from '@/lib/page-props';

type Props = { staff: Member[] };

/** null: closed; "new": adding; a number: editing that member. */
type Editing = null | 'new' | number;

export default function Staff({ staff }: Props) {
  const { t } = useTranslation('staff');
  const { auth, outlets = [], outlet, business } = useSharedProps();
  const businessLocale = (usePage().props.business as { locale?: string } | undefined)?.locale;
  const [editing, setEditing] = useState<Editing>(null);
  const selfId = auth?.user?.id;
  const canPair = auth?.permissions?.includes('device.manage') ?? false;
  const active = staff.filter((member) => member.is_active).length;
  const inactive = staff.length - active;
  const outletNames = new Map(outlets.map((entry) => [entry.id, entry.name]));
  // The member is read from the props each render, so a new invitation shows at once.
  const editedMember = typeof editing === 'number' ? staff.find((m) => m.id === editing) : null;

  return (
    <div className="mx-auto w-full max-w-5xl px-4 py-6 sm:px-8">
      <Head title={t('title')} />
      <PageHeader
        title={t('title')}
        description={t('subtitle')}
        actions={
          <Button onClick={() => setEditing('new')} data-testid="staff-add">
            <Plus className="size-4" />
            {t('add')}
          </Button>
        }
      />
      <p className="mb-3 text-sm text-slate-600 dark:text-slate-400" data-testid="staff-summary">
        <span className="font-semibold text-slate-900 dark:text-slate-100">
          {t('count', { count: staff.length })}
        </span>
        {' · '}
        {inactive === 0 ? t('allActive') : t('activeSummary', { active, inactive })}
      </p>

      <Card className="divide-y divide-slate-100 overflow-hidden dark:divide-slate-800">
        {staff.map((member) => (
          <button
            key={member.id}
            type="button"
            data-member={member.name}
            aria-label={t('edit', { name: member.name })}
            onClick={() => setEditing(member.id)}
            className="flex w-full flex-col gap-3 px-4 py-3.5 text-left hover:bg-slate-50 sm:flex-row sm:items-center dark:hover:bg-slate-800/60"
          >
            <div className="flex min-w-0 flex-1 items-center gap-3">
              <Avatar name={member.name} className={member.is_active ? undefined : 'opacity-50'} />
              <div className="min-w-0">
                <div className="flex flex-wrap items-center gap-1.5">
                  <span className="truncate font-semibold">{member.name}</span>
                  {member.id === selfId && <Badge tone="blue">{t('you')}</Badge>}
                  {!member.is_active && <Badge tone="gray">{t('inactive')}</Badge>}
                </div>
                <p className="truncate text-sm text-slate-500 dark:text-slate-400">
                  {member.email ?? t('noEmail')}
                </p>
              </div>
            </div>
            <div className="flex flex-wrap items-center gap-2 pl-13 sm:w-[26rem] sm:shrink-0 sm:pl-0">
              <RoleBadge role={member.role} />
              <span className="min-w-24 flex-1 truncate text-sm text-slate-600 dark:text-slate-300">
                {member.role === 'owner'
                  ? t('allOutlets')
                  : member.outlet_ids.length === 0
                    ? t('noOutlets')
                    : member.outlet_ids
                        .map((id) => outletNames.get(id))
                        .filter(Boolean)
                        .join(', ') || t('noOutlets')}
              </span>
              <SignInChips member={member} />
            </div>
          </button>
        ))}
      </Card>

      <Card className="mt-6 flex flex-col gap-3 p-5 sm:flex-row sm:items-center">
        <Tablet className="size-8 shrink-0 text-brand-600" />
        <div className="min-w-0 flex-1">
          <h2 className="font-semibold">{t('terminal.title')}</h2>
          <p className="text-sm text-slate-600 dark:text-slate-400">{t('terminal.text')}</p>
        </div>
        {canPair && (
          <Link
            href="/settings/device"
            className="inline-flex h-10 shrink-0 items-center justify-center rounded-xl border border-slate-300 px-4 text-sm font-semibold hover:bg-slate-50 dark:border-slate-600 dark:hover:bg-slate-800"
          >
            {t('terminal.setUp')}
          </Link>
        )}
      </Card>

      {editing !== null && (editing === 'new' || editedMember) && (
        <StaffFormDialog
          key={String(editing)}
          member={editedMember ?? null}
          selfId={selfId}
          outlets={outlets}
          activeOutlet={outlet}
          business={{ name: business?.name ?? '', locale: businessLocale }}
          onClose={() => setEditing(null)}
        />
      )}
    </div>
  );
}

function SignInChips({ member }: { member: Member }) {
  const { t } = useTranslation('staff');
  const chips = [
    member.has_password && (
      <Badge key="email" tone="green">
        {t('signIn.email')}
      </Badge>
    ),
    member.has_pin && (
      <Badge key="pin" tone="blue">
        {t('signIn.pin')}
      </Badge>
    ),
    member.pin_locked && (
      <Badge key="locked" tone="red">
        {t('signIn.pinLocked')}
      </Badge>
    ),
    member.invite_pending && (
      <Badge key="invite" tone="amber">
        {t('signIn.invitePending')}
      </Badge>
    ),
  ].filter(Boolean);
  return (
    <span className="flex flex-wrap gap-1" data-testid="sign-in-chips">
      {chips.length > 0 ? chips : <Badge tone="red">{t('signIn.none')}</Badge>}
    </span>
  );
}
