import { AVATAR_COLORS, avatarColorIndex, initials } from '@/lib/avatar';
import { cn } from '@/lib/cn';

const sizes = {
  sm: 'size-8 text-xs',
  md: 'size-10 text-sm',
  lg: 'size-16 text-xl',
  xl: 'size-20 text-2xl',
};

export function Avatar({
  name,
  size = 'md',
  className,
}: {
  name: string;
  size?: keyof typeof sizes;
  className?: string;
}) {
  return (
    <span
      aria-hidden="true"
      className={cn(
        'inline-flex shrink-0 items-center justify-center rounded-full font-bold',
        AVATAR_COLORS[avatarColorIndex(name)],
        sizes[size],
        className,
      )}
    >
      {initials(name)}
    </span>
  );
}
