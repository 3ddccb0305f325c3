import { useTranslation } from 'react-i18next';
import { cn } from '@/lib/cn';

const roleTones: Record<string, string> = {
  owner: 'bg-violet-100 text-violet-800 dark:bg-violet-500/20 dark:text-violet-200',
  manager: 'bg-blue-100 text-blue-800 dark:bg-blue-500/20 dark:text-blue-200',
  cashier: 'bg-teal-100 text-teal-800 dark:bg-teal-500/20 dark:text-teal-200',
  kitchen: 'bg-amber-100 text-amber-900 dark:bg-amber-500/20 dark:text-amber-200',
};

export function RoleBadge({ role }: { role: string }) {
  const { t } = useTranslation();
  return (
    <span
      data-role={role}
      className={cn(
        'inline-flex items-center rounded-full px-2.5 py-0.5 text-xs font-semibold whitespace-nowrap',
        roleTones[role] ?? roleTones.owner,
      )}
    >
      {t(`roles.${role}`, { defaultValue: role })}
    </span>
  );
}
