import { useTranslation } from 'react-i18next';
import { Badge } from '@/components/ui/badge';
import { type SelectionRule, selectionRuleText } from '@/lib/format';

/** The group's selection rule; blue when the cashier must choose. */
export function RuleBadge({ rule }: { rule: SelectionRule }) {
  const { t } = useTranslation();
  return (
    <Badge tone={rule.min_select > 0 ? 'blue' : 'gray'}>
      {selectionRuleText((key, options) => t(key, options ?? {}), rule)}
    </Badge>
  );
}
