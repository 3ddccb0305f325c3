import { router } from '@inertiajs/react';
import { useState } from 'react';
import { routeErrors } from '@/components/settings/form-errors';

/**
 * The enable switches of the sources list: a flip shows at once and is sent in the background;
 * when the server refuses it (the last enabled source, say), the row snaps back and the refusal
 * shows as a toast.
 */
export function useSourceSwitches() {
  const [pending, setPending] = useState<Record<number, boolean>>({});
  const forget = (id: number) => setPending(({ [id]: _gone, ...rest }) => rest);

  const enabled = (source: { id: number; is_enabled: boolean }) =>
    pending[source.id] ?? source.is_enabled;

  const flip = (id: number, value: boolean) => {
    setPending((current) => ({ ...current, [id]: value }));
    router.put(
      `/settings/sources/${id}`,
      { is_enabled: value },
      {
        preserveScroll: true,
        preserveState: true,
        onError: (errors) => routeErrors(errors, []),
        // After success the props hold the new state; after a refusal or a lost connection
        // they still hold the old one. Either way the stored state is the one to show.
        onFinish: () => forget(id),
      },
    );
  };

  return { enabled, flip };
}
