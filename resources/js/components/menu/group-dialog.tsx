import { Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { Field, SegmentedControl, Switch, TextInput } from '@/components/ui/inputs';
import { MoneyInput } from '@/components/ui/money-input';
import { QuantityStepper } from '@/components/ui/quantity-stepper';
import { changeThenFocus, focusField } from '@/components/menu/focus';
import { GroupDeleteConfirm } from '@/components/menu/group-delete';
import {
  addOption,
  checkGroup,
  chooseSeveral,
  GROUP_NAME_MAX,
  type GroupErrors,
  groupForm,
  groupPayload,
  MAX_OPTIONS,
  maximumBounds,
  OPTION_NAME_MAX,
  optionField,
  removeOption,
  selectionValues,
} from '@/components/menu/group-form';
import { send } from '@/components/menu/requests';
import { RuleBadge } from '@/components/menu/rule-badge';
import { clamp } from '@/components/menu/rows';
import type { ModifierGroup } from '@/components/menu/types';

export type GroupDialogProps = {
  open: boolean;
  /** The group to edit; null creates one. */
  group: ModifierGroup | null;
  onClose: () => void;
};

export function GroupDialog(props: GroupDialogProps) {
  if (!props.open) return null;
  return <GroupFormDialog {...props} />;
}

const noErrors: GroupErrors = { rows: {}, first: null };

function GroupFormDialog({ group, onClose }: GroupDialogProps) {
  const { t } = useTranslation('menu');
  const [form, setForm] = useState(() => groupForm(group));
  const [errors, setErrors] = useState<GroupErrors>(noErrors);
  const [checked, setChecked] = useState(false);
  const [saving, setSaving] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);

  // After a failed save the errors follow the typing, so fixed fields lose their mark.
  const update = (next: typeof form) => {
    setForm(next);
    if (checked) setErrors(checkGroup(next));
  };

  const count = form.options.length;
  const bounds = maximumBounds(count);
  const rule = selectionValues(form);

  const save = () => {
    const found = checkGroup(form);
    setChecked(true);
    setErrors(found);
    if (found.first) {
      focusField(found.first);
      return;
    }
    setSaving(true);
    send(
      group ? 'put' : 'post',
      group ? `/menu/modifiers/${group.id}` : '/menu/modifiers',
      groupPayload(form),
      {
        onSuccess: onClose,
        onFinish: () => setSaving(false),
      },
    );
  };

  return (
    <>
      <Dialog
        open
        onClose={onClose}
        dismissible={!saving}
        size="lg"
        title={group ? t('modifiers.dialog.editTitle') : t('modifiers.dialog.createTitle')}
        footer={
          <>
            {group && (
              <Button
                variant="ghost"
                className="mr-auto text-red-600 dark:text-red-400"
                onClick={() => setConfirmDelete(true)}
                disabled={saving}
              >
                {t('common:actions.delete')}
              </Button>
            )}
            <Button variant="outline" onClick={onClose} disabled={saving}>
              {t('common:actions.cancel')}
            </Button>
            <Button type="submit" form="group-form" loading={saving}>
              {t('common:actions.save')}
            </Button>
          </>
        }
      >
        <form
          id="group-form"
          noValidate
          className="flex flex-col gap-5"
          onSubmit={(event) => {
            event.preventDefault();
            save();
          }}
        >
          <Field label={t('modifiers.dialog.name')} error={errors.name ? t(errors.name) : ''}>
            {({ id, describedBy, invalid }) => (
              <TextInput
                id={id}
                data-field="group-name"
                aria-describedby={describedBy}
                invalid={invalid}
                value={form.name}
                maxLength={GROUP_NAME_MAX}
                placeholder={t('modifiers.dialog.namePlaceholder')}
                data-autofocus
                onChange={(event) => update({ ...form, name: event.target.value })}
              />
            )}
          </Field>

          <div className="flex flex-col gap-4 rounded-2xl border border-slate-200 p-4 dark:border-slate-800">
            <div className="flex items-center justify-between gap-3">
              <div>
                <p className="text-sm font-medium">{t('modifiers.dialog.required')}</p>
                <p className="text-xs text-slate-500 dark:text-slate-400">
                  {t('modifiers.dialog.requiredHint')}
                </p>
              </div>
              <Switch
                checked={form.required}
                onChange={(required) => update({ ...form, required })}
                label={<span className="sr-only">{t('modifiers.dialog.required')}</span>}
              />
            </div>
            <div className="flex flex-wrap items-center justify-between gap-3">
              <p className="text-sm font-medium">{t('modifiers.dialog.selection')}</p>
              <SegmentedControl
                label={t('modifiers.dialog.selection')}
                value={form.several ? 'several' : 'one'}
                onChange={(value) => update(chooseSeveral(form, value === 'several'))}
                options={[
                  { value: 'one', label: t('modifiers.dialog.pickOne') },
                  { value: 'several', label: t('modifiers.dialog.pickSeveral') },
                ]}
              />
            </div>
            {form.several && (
              <div className="flex flex-wrap items-center justify-between gap-3">
                <div>
                  <p className="text-sm font-medium">{t('modifiers.dialog.maximum')}</p>
                  <p className="text-xs text-slate-500 dark:text-slate-400">
                    {t('modifiers.dialog.maximumHint', { n: count })}
                  </p>
                </div>
                <QuantityStepper
                  size="sm"
                  min={bounds.low}
                  max={bounds.high}
                  value={clamp(form.max, bounds.low, bounds.high)}
                  onChange={(max) => update({ ...form, max })}
                />
              </div>
            )}
            <div className="flex flex-wrap items-center gap-2 text-sm">
              <span className="text-slate-600 dark:text-slate-400">
                {t('modifiers.dialog.atRegister')}
              </span>
              <RuleBadge rule={rule} />
            </div>
          </div>

          <fieldset className="flex flex-col gap-2">
            <legend className="mb-1 text-sm font-medium text-slate-700 dark:text-slate-200">
              {t('modifiers.dialog.options')}
            </legend>
            {form.options.map((row, index) => {
              const rowError = errors.rows[row.key];
              return (
                <div key={row.key} className="flex flex-col gap-1">
                  <div className="flex items-center gap-2">
                    <TextInput
                      data-field={optionField(row)}
                      aria-label={`${t('modifiers.dialog.optionName')} ${index + 1}`}
                      invalid={Boolean(rowError)}
                      value={row.name}
                      maxLength={OPTION_NAME_MAX}
                      placeholder={t('modifiers.dialog.optionName')}
                      className="min-w-0 flex-1"
                      onChange={(event) =>
                        update({
                          ...form,
                          options: form.options.map((other) =>
                            other.key === row.key ? { ...other, name: event.target.value } : other,
                          ),
                        })
                      }
                    />
                    <MoneyInput
                      aria-label={`${t('modifiers.dialog.optionPrice')} ${index + 1}`}
                      placeholder="0"
                      className="w-32 shrink-0 sm:w-36"
                      value={row.price}
                      onChange={(price) =>
                        update({
                          ...form,
                          options: form.options.map((other) =>
                            other.key === row.key ? { ...other, price } : other,
                          ),
                        })
                      }
                    />
                    <Button
                      variant="ghost"
                      size="sm"
                      className="size-10 shrink-0 px-0"
                      disabled={count <= 1}
                      aria-label={t('modifiers.dialog.removeOption', {
                        name: row.name.trim() || index + 1,
                      })}
                      onClick={() => update(removeOption(form, row.key))}
                    >
                      <Trash2 className="size-4" aria-hidden="true" />
                    </Button>
                  </div>
                  {rowError && (
                    <p className="text-sm text-red-600 dark:text-red-400">{t(rowError)}</p>
                  )}
                </div>
              );
            })}
            {errors.options && (
              <p className="text-sm text-red-600 dark:text-red-400">{t(errors.options)}</p>
            )}
            <p className="text-xs text-slate-500 dark:text-slate-400">
              {t('modifiers.dialog.priceHint')}
            </p>
            <Button
              variant="outline"
              size="sm"
              className="self-start"
              data-field="add-option"
              disabled={count >= MAX_OPTIONS}
              onClick={() => {
                const step = addOption(form);
                changeThenFocus(() => update(step.form), step.focus);
              }}
            >
              <Plus className="size-4" aria-hidden="true" />
              {t('modifiers.dialog.addOption')}
            </Button>
          </fieldset>
        </form>
      </Dialog>
      {group && (
        <GroupDeleteConfirm
          group={confirmDelete ? group : null}
          onClose={() => setConfirmDelete(false)}
          onDeleted={onClose}
        />
      )}
    </>
  );
}
