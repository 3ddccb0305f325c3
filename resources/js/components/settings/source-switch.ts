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
        onSuccess: () => forget(id),
        onError: (errors) => {
          forget(id);
          routeErrors(errors, []);
        },
        // A lost connection ends the visit without success or error; show the stored state.
        onCancel: () => forget(id),
      },
    );
  };

  return { enabled, flip };
}
