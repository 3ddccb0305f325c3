import { router } from '@inertiajs/react';
import { Eye, EyeOff, LockKeyhole, TriangleAlert } from 'lucide-react';
import { type FormEvent, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { routeErrors } from '@/components/settings/form-errors';
import { InvitationPanel } from '@/components/staff/invitation-panel';
import {
  canSignIn,
  checkStaffForm,
  type Member,
  memberForm,
  newMemberForm,
  pinDigits,
  ROLES,
  type StaffForm,
  staffBody,
} from '@/components/staff/member';
import { Button } from '@/components/ui/button';
import { ConfirmDialog } from '@/components/ui/confirm-dialog';
import { Dialog } from '@/components/ui/dialog';
import { LanguageRow, TextRow } from '@/components/ui/form-row';
import { Chip, Field, TextInput } from '@/components/ui/inputs';
import { cn } from '@/lib/cn';
import { translateError } from '@/lib/i18n';
import type { Outlet } from '@/lib/page-props';

const FIELDS = ['name', 'role', 'outlet_ids', 'email', 'pin', 'locale'] as const;

export type StaffFormDialogProps = {
  /** The member being edited, or null to add one. */
  member: Member | null;
  selfId: number | undefined;
  outlets: Outlet[];
  activeOutlet: Outlet | undefined;
  business: { name: string; locale?: string };
  onClose: () => void;
};

export function StaffFormDialog({
  member,
  selfId,
  outlets,
  activeOutlet,
  business,
  onClose,
}: StaffFormDialogProps) {
  const { t } = useTranslation('staff');
  const [form, setForm] = useState<StaffForm>(() =>
    member ? memberForm(member) : newMemberForm(activeOutlet?.id, business.locale ?? 'id'),
  );
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [showPin, setShowPin] = useState(false);
  const [processing, setProcessing] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const isSelf = member !== null && member.id === selfId;

  const update = <K extends keyof StaffForm>(key: K, value: StaffForm[K]) => {
    setForm((current) => ({ ...current, [key]: value }));
    const field = key === 'remove_pin' ? 'pin' : key;
    if (errors[field]) setErrors(({ [field]: _gone, ...rest }) => rest);
  };

  const toggleOutlet = (id: number) =>
    update(
      'outlet_ids',
      form.outlet_ids.includes(id)
        ? form.outlet_ids.filter((other) => other !== id)
        : [...form.outlet_ids, id],
    );

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (processing) return;
    const local = checkStaffForm(form);
    setErrors(local);
    if (Object.keys(local).length > 0) return;
    const options = {
      preserveScroll: true,
      onStart: () => setProcessing(true),
      onFinish: () => setProcessing(false),
      onSuccess: () => onClose(),
      onError: (server: Record<string, string>) => setErrors(routeErrors(server, FIELDS)),
    };
    if (member) router.put(`/staff/${member.id}`, staffBody(form), options);
    else router.post('/staff', staffBody(form), options);
  };

  const toggleActive = () => {
    if (!member) return;
    const url = `/staff/${member.id}/deactivation`;
    const options = {
      preserveScroll: true,
      onStart: () => setProcessing(true),
      onFinish: () => setProcessing(false),
      onSuccess: () => setConfirming(false),
      onError: (server: Record<string, string>) => {
        setConfirming(false);
        routeErrors(server, []);
      },
    };
    if (member.is_active) router.post(url, {}, options);
    else router.delete(url, options);
  };

  const [unlocking, setUnlocking] = useState(false);
  const unlockPin = () => {
    if (!member || unlocking) return;
    router.delete(`/staff/${member.id}/pin-lock`, {
      preserveScroll: true,
      preserveState: true,
      only: ['staff'],
      onStart: () => setUnlocking(true),
      onFinish: () => setUnlocking(false),
      onError: (server: Record<string, string>) => routeErrors(server, []),
    });
  };

  const error = (field: string) => translateError(errors[field]);
  const name = member?.name ?? '';

  return (
    <Dialog
      open
      onClose={onClose}
      size="xl"
      dismissible={!processing}
      title={member ? t('form.editTitle') : t('form.addTitle')}
      footer={
        <>
          {member && !isSelf && (
            <Button
              variant={member.is_active ? 'ghost' : 'success'}
              className={cn('mr-auto', member.is_active && 'text-red-600! dark:text-red-400!')}
              onClick={() => setConfirming(true)}
              disabled={processing}
              data-testid="staff-toggle-active"
            >
              {member.is_active ? t('status.deactivate') : t('status.activate')}
            </Button>
          )}
          <Button variant="outline" onClick={onClose} disabled={processing}>
            {t('common:actions.cancel')}
          </Button>
          <Button onClick={() => submit()} loading={processing} data-testid="staff-save">
            {member ? t('common:actions.save') : t('form.add')}
          </Button>
        </>
      }
    >
      <form onSubmit={submit} noValidate className="flex flex-col gap-5" data-testid="staff-form">
        {member && !member.is_active && (
          <p className="rounded-xl bg-slate-100 px-3.5 py-2.5 text-sm text-slate-700 dark:bg-slate-800 dark:text-slate-200">
            {t('form.inactiveNote', { name })}
          </p>
        )}
        <TextRow
          label={t('form.name')}
          error={error('name')}
          name="name"
          maxLength={60}
          autoComplete="off"
          placeholder={t('form.namePlaceholder')}
          value={form.name}
          onChange={(event) => update('name', event.target.value)}
          data-autofocus={member ? undefined : true}
        />

        <fieldset className="flex flex-col gap-1.5">
          <legend className="mb-1.5 text-sm font-medium text-slate-700 dark:text-slate-200">
            {t('form.role')}
          </legend>
          <div role="radiogroup" aria-label={t('form.role')} className="grid gap-2 sm:grid-cols-2">
            {ROLES.map((role) => {
              const selected = form.role === role;
              const locked = isSelf && role !== member?.role;
              return (
                <button
                  key={role}
                  type="button"
                  role="radio"
                  aria-checked={selected}
                  disabled={locked}
                  data-role-card={role}
                  onClick={() => update('role', role)}
                  className={cn(
                    'rounded-xl border px-3.5 py-3 text-left transition-colors disabled:cursor-not-allowed disabled:opacity-50',
                    selected
                      ? 'border-brand-600 bg-brand-50 ring-2 ring-brand-600/20 dark:bg-brand-500/15'
                      : 'border-slate-200 hover:bg-slate-50 dark:border-slate-700 dark:hover:bg-slate-800',
                  )}
                >
                  <span className="block text-sm font-semibold">{t(`common:roles.${role}`)}</span>
                  <span className="mt-0.5 block text-xs text-slate-600 dark:text-slate-400">
                    {t(`roles.${role}`)}
                  </span>
                </button>
              );
            })}
          </div>
          {isSelf && (
            <p className="text-xs text-slate-500 dark:text-slate-400">{t('form.ownRole')}</p>
          )}
          {error('role') && (
            <p className="text-sm text-red-600 dark:text-red-400">{error('role')}</p>
          )}
        </fieldset>

        <fieldset className="flex flex-col gap-1.5">
          <legend className="mb-1.5 text-sm font-medium text-slate-700 dark:text-slate-200">
            {t('form.outlets')}
          </legend>
          {form.role === 'owner' ? (
            <p className="text-sm text-slate-600 dark:text-slate-400">
              {t('form.ownersAllOutlets')}
            </p>
          ) : (
            <div className="flex flex-wrap gap-2" data-testid="staff-outlets">
              {outlets.map((outlet) => (
                <Chip
                  key={outlet.id}
                  selected={form.outlet_ids.includes(outlet.id)}
                  onClick={() => toggleOutlet(outlet.id)}
                >
                  {outlet.name}
                </Chip>
              ))}
            </div>
          )}
          {error('outlet_ids') && (
            <p className="text-sm text-red-600 dark:text-red-400">{error('outlet_ids')}</p>
          )}
        </fieldset>

        <TextRow
          label={t('form.email')}
          hint={t('form.emailHint')}
          error={error('email')}
          name="email"
          type="email"
          inputMode="email"
          autoComplete="off"
          maxLength={120}
          value={form.email}
          onChange={(event) => update('email', event.target.value)}
        />

        <Field
          label={t('form.pin')}
          error={error('pin')}
          hint={
            member?.has_pin ? (
              <span className="flex flex-wrap items-center gap-x-2">
                {form.remove_pin ? t('form.pinRemoved') : t('form.pinKept')}
                <button
                  type="button"
                  className="font-semibold text-brand-600 hover:underline dark:text-brand-100"
                  onClick={() => {
                    update('remove_pin', !form.remove_pin);
                    if (!form.remove_pin) update('pin', '');
                  }}
                >
                  {form.remove_pin ? t('common:actions.undo') : t('form.removePin')}
                </button>
              </span>
            ) : (
              t('form.pinHint')
            )
          }
        >
          {({ id, invalid, describedBy }) => (
            <div className="relative max-w-60">
              <TextInput
                id={id}
                name="pin"
                type={showPin ? 'text' : 'password'}
                inputMode="numeric"
                autoComplete="new-password"
                value={form.pin}
                disabled={form.remove_pin}
                onChange={(event) => update('pin', pinDigits(event.target.value))}
                invalid={invalid}
                aria-describedby={describedBy}
                className="pr-12 tracking-widest"
              />
              <button
                type="button"
                onClick={() => setShowPin((value) => !value)}
                aria-label={showPin ? t('form.hidePin') : t('form.showPin')}
                aria-pressed={showPin}
                className="absolute inset-y-0 right-0 flex w-11 items-center justify-center text-slate-500 hover:text-slate-700 dark:hover:text-slate-200"
              >
                {showPin ? <EyeOff className="size-5" /> : <Eye className="size-5" />}
              </button>
            </div>
          )}
        </Field>

        <LanguageRow
          label={t('form.language')}
          error={error('locale')}
          value={form.locale}
          onChange={(value) => update('locale', value)}
        />

        {member?.pin_locked && (
          <p
            data-testid="staff-pin-locked"
            className="flex gap-2 rounded-xl bg-red-50 px-3.5 py-2.5 text-sm text-red-800 dark:bg-red-500/15 dark:text-red-100"
          >
            <LockKeyhole className="mt-0.5 size-4 shrink-0" />
            <span className="flex-1">
              {t('form.pinLocked', { name })}
              <button
                type="button"
                data-testid="staff-unlock-pin"
                disabled={unlocking}
                onClick={unlockPin}
                className="mt-1.5 block font-semibold underline underline-offset-2 disabled:opacity-50"
              >
                {t('form.unlockPin')}
              </button>
            </span>
          </p>
        )}
        {!canSignIn(form, member) && (
          <p
            data-testid="staff-no-sign-in"
            className="flex gap-2 rounded-xl bg-amber-50 px-3.5 py-2.5 text-sm text-amber-900 dark:bg-amber-500/15 dark:text-amber-100"
          >
            <TriangleAlert className="mt-0.5 size-4 shrink-0" />
            {t('form.noSignIn')}
          </p>
        )}
        {/* Enter in a field submits the form like the button. */}
        <button type="submit" hidden />
      </form>

      {member && member.is_active && (
        <InvitationPanel
          member={member}
          business={business.name}
          timezone={activeOutlet?.timezone}
        />
      )}

      {member && (
        <ConfirmDialog
          open={confirming}
          onClose={() => setConfirming(false)}
          loading={processing}
          tone={member.is_active ? 'danger' : 'primary'}
          title={
            member.is_active
              ? t('status.deactivateTitle', { name })
              : t('status.activateTitle', { name })
          }
          description={
            member.is_active
              ? t('status.deactivateText', { name })
              : t('status.activateText', { name })
          }
          confirmLabel={member.is_active ? t('status.deactivate') : t('status.activate')}
          onConfirm={toggleActive}
        />
      )}
    </Dialog>
  );
}
