import { router } from '@inertiajs/react';
import type { Language } from '@/lib/format';

export function chooseLanguage(locale: Language): void {
  router.put('/locale', { locale }, { preserveScroll: true, preserveState: true });
}

export function switchOutlet(outletId: number): void {
  router.put('/active-outlet', { outlet_id: outletId }, { preserveScroll: true });
}

/** "Sign out" and, on a shared terminal, "Lock & switch user" end the sign-in the same way. */
export function signOut(): void {
  router.delete('/logout');
}
