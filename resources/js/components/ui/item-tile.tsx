import { initials } from '@/lib/avatar';
import { cn } from '@/lib/cn';
import { categoryColor } from '@/lib/colors';

export function ItemTile({
  name,
  photoUrl,
  color,
  className,
}: {
  name: string;
  photoUrl?: string | null;
  color?: string | null;
  className?: string;
}) {
  if (photoUrl) {
    return (
      <img
        src={photoUrl}
        alt=""
        loading="lazy"
        className={cn('rounded-xl object-cover', className)}
      />
    );
  }
  return (
    <span
      aria-hidden="true"
      className={cn(
        'flex items-center justify-center rounded-xl text-lg font-bold',
        categoryColor(color).tile,
        className,
      )}
    >
      {initials(name)}
    </span>
  );
}
