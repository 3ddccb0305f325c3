import { router } from '@inertiajs/react';
import type { Language } from '@/lib/format';
import { retryWhenExpired } from '@/lib/requests';

// Choosing a language and signing out are safe to send twice, so a refusal for an expired
// session (a tablet left overnight) is answered by sending them again with the fresh token.

function putLocale(locale: Language, retried: boolean): void {
  router.put(
    '/locale',
    { locale },
    {
      preserveScroll: true,
      preserveState: true,
      onHttpException: retryWhenExpired(() => putLocale(locale, true), retried),
    },
  );
}

export function chooseLanguage(locale: Language): void {
  putLocale(locale, false);
}

export function switchOutlet(outletId: number): void {
  router.put('/active-outlet', { outlet_id: outletId }, { preserveScroll: true });
}

function deleteSession(retried: boolean): void {
  router.delete('/logout', {
    onHttpException: retryWhenExpired(() => deleteSession(true), retried),
  });
}

/** "Sign out" and, on a shared terminal, "Lock & switch user" end the sign-in the same way. */
export function signOut(): void {
  deleteSession(false);
}
