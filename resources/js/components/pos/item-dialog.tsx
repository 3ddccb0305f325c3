import { Check } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { MenuGroup, MenuItem } from '@/components/pos/menu-types';
import { NOTE_MAX } from '@/components/pos/order-fields';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { TextArea } from '@/components/ui/inputs';
import { QuantityStepper } from '@/components/ui/quantity-stepper';
import { cn } from '@/lib/cn';
import { formatMoney, type Translate } from '@/lib/format';
import type { CartLine, NewLine } from '@/stores/cart-store';

export function groupRuleText(t: Translate, group: Pick<MenuGroup, 'min_select' | 'max_select'>) {
  const { min_select: min, max_select: max } = group;
  if (min > 0 && min === max) return t('item.requiredCount', { count: min });
  if (min > 0) return t('item.requiredRange', { min, max });
  if (max <= 1) return t('item.optional');
  return t('item.optionalUpTo', { count: max });
}

type Choice = Record<number, number[]>;

/** The starting choice: a required single group starts on its first option. */
function initialChoice(item: MenuItem, line: CartLine | null): Choice {
  const choice: Choice = {};
  for (const group of item.modifier_groups ?? []) {
    if (line) {
      const chosen = new Set(line.modifierOptionIds);
      choice[group.id] = group.options.filter((o) => chosen.has(o.id)).map((o) => o.id);
    } else if (group.min_select >= 1 && group.max_select === 1 && group.options[0]) {
      choice[group.id] = [group.options[0].id];
    } else {
      choice[group.id] = [];
    }
  }
  return choice;
}

/** What a tap on an option does to its group's choice. */
export function toggleOption(group: MenuGroup, chosen: number[], optionId: number): number[] {
  const has = chosen.includes(optionId);
  if (group.max_select === 1) {
    if (!has) return [optionId];
    return group.min_select >= 1 ? chosen : [];
  }
  if (has) return chosen.filter((id) => id !== optionId);
  if (chosen.length >= group.max_select) return chosen;
  return [...chosen, optionId];
}

type Props = {
  item: MenuItem;
  /** The cart line being edited, or null for a new line. */
  line: CartLine | null;
  onSubmit: (line: NewLine) => void;
  onRemove: () => void;
  onClose: () => void;
};

export function ItemDialog({ item, line, onSubmit, onRemove, onClose }: Props) {
  const { t } = useTranslation('pos');
  const variants = item.variants ?? [];
  const groups = item.modifier_groups ?? [];
  const [variantId, setVariantId] = useState<number | null>(
    line ? line.variantId : (variants[0]?.id ?? null),
  );
  const [choice, setChoice] = useState<Choice>(() => initialChoice(item, line));
  const [quantity, setQuantity] = useState(line?.quantity ?? 1);
  const [note, setNote] = useState(line?.note ?? '');
  const [attempted, setAttempted] = useState(false);

  const variant = variants.find((candidate) => candidate.id === variantId) ?? null;
  const variantMissing = variants.length > 0 && !variant;
  const groupIncomplete = (group: MenuGroup) => {
    const count = (choice[group.id] ?? []).length;
    return count < group.min_select || count > group.max_select;
  };
  const complete = !variantMissing && groups.every((group) => !groupIncomplete(group));

  const base = variant ? variant.price : item.price;
  const deltas = groups.flatMap((group) =>
    group.options.filter((o) => (choice[group.id] ?? []).includes(o.id)).map((o) => o.price_delta),
  );
  const unitPrice = base + deltas.reduce((sum, delta) => sum + delta, 0);
  const price = formatMoney(unitPrice * quantity);

  const submit = () => {
    if (!complete) {
      setAttempted(true);
      return;
    }
    const trimmed = note.trim();
    onSubmit({
      itemId: item.id,
      variantId: variants.length > 0 ? variantId : null,
      // Group order, then option order: the order the kitchen ticket lists them in.
      modifierOptionIds: groups.flatMap((group) =>
        group.options.filter((o) => (choice[group.id] ?? []).includes(o.id)).map((o) => o.id),
      ),
      quantity,
      note: trimmed === '' ? null : trimmed,
    });
  };

  const ruleClass = (bad: boolean) =>
    cn(
      'text-xs font-medium',
      attempted && bad ? 'text-red-600 dark:text-red-400' : 'text-slate-500 dark:text-slate-400',
    );

  return (
    <Dialog
      open
      onClose={onClose}
      title={item.name}
      description={item.description || undefined}
      size="lg"
      footer={
        <div className="flex w-full items-center gap-3">
          {line && (
            <Button variant="ghost" className="text-red-600" onClick={onRemove}>
              {t('item.remove')}
            </Button>
          )}
          <QuantityStepper value={quantity} onChange={setQuantity} />
          <Button
            size="lg"
            className="flex-1"
            onClick={submit}
            disabled={attempted && !complete}
            data-testid="item-submit"
          >
            {line ? t('item.save', { price }) : t('item.add', { price })}
          </Button>
        </div>
      }
    >
      <div className="flex flex-col gap-5" data-testid="item-dialog">
        {variants.length > 0 && (
          <fieldset className="flex flex-col gap-2" data-invalid={attempted && variantMissing}>
            <legend className="flex w-full items-baseline justify-between gap-2">
              <span className="font-semibold">{t('item.chooseVariant')}</span>
              <span className={ruleClass(variantMissing)}>{t('item.requiredOne')}</span>
            </legend>
            <div className="grid gap-2 sm:grid-cols-2">
              {variants.map((candidate) => (
                <OptionButton
                  key={candidate.id}
                  selected={candidate.id === variantId}
                  single
                  onClick={() => setVariantId(candidate.id)}
                  label={candidate.name}
                  price={formatMoney(candidate.price)}
                />
              ))}
            </div>
          </fieldset>
        )}
        {groups.map((group) => {
          const chosen = choice[group.id] ?? [];
          const full = group.max_select > 1 && chosen.length >= group.max_select;
          const anyExtra = group.options.some((option) => option.price_delta > 0);
          return (
            <fieldset key={group.id} className="flex flex-col gap-2">
              <legend className="flex w-full items-baseline justify-between gap-2">
                <span className="font-semibold">{group.name}</span>
                <span className={ruleClass(groupIncomplete(group))}>
                  {groupRuleText((key, options) => t(key, options ?? {}), group)}
                </span>
              </legend>
              <div className="grid gap-2 sm:grid-cols-2">
                {group.options.map((option) => {
                  const selected = chosen.includes(option.id);
                  let priceText = '';
                  if (option.price_delta > 0) priceText = `+${formatMoney(option.price_delta)}`;
                  else if (anyExtra) priceText = t('item.free');
                  return (
                    <OptionButton
                      key={option.id}
                      selected={selected}
                      single={group.max_select === 1}
                      disabled={full && !selected}
                      onClick={() =>
                        setChoice({ ...choice, [group.id]: toggleOption(group, chosen, option.id) })
                      }
                      label={option.name}
                      price={priceText}
                    />
                  );
                })}
              </div>
            </fieldset>
          );
        })}
        <label className="flex flex-col gap-1.5">
          <span className="flex items-baseline justify-between text-sm font-medium">
            {t('item.note')}
            <span className="text-xs text-slate-500 tabular-nums">
              {note.length}/{NOTE_MAX}
            </span>
          </span>
          <TextArea
            value={note}
            maxLength={NOTE_MAX}
            onChange={(event) => setNote(event.target.value.slice(0, NOTE_MAX))}
            placeholder={t('item.notePlaceholder')}
            className="min-h-16"
            data-testid="item-note"
          />
        </label>
      </div>
    </Dialog>
  );
}

function OptionButton({
  selected,
  single,
  disabled = false,
  onClick,
  label,
  price,
}: {
  selected: boolean;
  single: boolean;
  disabled?: boolean;
  onClick: () => void;
  label: string;
  price: string;
}) {
  return (
    <button
      type="button"
      role={single ? 'radio' : 'checkbox'}
      aria-checked={selected}
      disabled={disabled}
      onClick={onClick}
      className={cn(
        'flex min-h-12 items-center gap-3 rounded-xl border px-3 py-2 text-left text-sm',
        'disabled:cursor-not-allowed disabled:opacity-40',
        selected
          ? 'border-brand-600 bg-brand-50 dark:bg-brand-500/15'
          : 'border-slate-200 hover:bg-slate-50 dark:border-slate-700 dark:hover:bg-slate-800',
      )}
    >
      <span
        className={cn(
          'flex size-5 shrink-0 items-center justify-center border',
          single ? 'rounded-full' : 'rounded-md',
          selected ? 'border-brand-600 bg-brand-600 text-white' : 'border-slate-400',
        )}
      >
        {selected && <Check className="size-3.5" />}
      </span>
      <span className="flex-1 font-medium">{label}</span>
      {price && <span className="text-slate-600 tabular-nums dark:text-slate-300">{price}</span>}
    </button>
  );
}
