// What the shell does when a visit or a form submission does not get a page back: the server
// could not be reached, or it refused a stale session token. Either way the screen stays as it
// is, with what the user typed, and a toast says what happened.

/** The status of a request refused because the session (and its token) was replaced. */
export const SESSION_EXPIRED = 419;

type ResponseLike = { status: number; headers?: Record<string, string | undefined> };

export type RequestProblem = 'offline' | 'expired' | 'failed';

/**
 * How the shell answers a response that is not a page to show. Error pages (403, 404, 500) that
 * the server sends as pages are shown; an expired session is not a page-worthy failure, and an
 * answer that is not a page at all (a proxy's error) must not open a blank error dialog.
 */
export function problemOf(response: ResponseLike): RequestProblem | null {
  if (response.status === SESSION_EXPIRED) return 'expired';
  const inertia = response.headers?.['x-inertia'] !== undefined;
  return inertia ? null : 'failed';
}

/**
 * Visit option for requests that are safe to send twice (signing in, choosing a language): a
 * refusal for an expired session is answered by sending the request once more, which carries
 * the fresh token that the refusal set. Other requests are not repeated on their own: the
 * session may now belong to someone else, so the user decides.
 */
export function retryWhenExpired(
  resend: () => void,
  retried: boolean,
): (response: ResponseLike) => false | void {
  return (response) => {
    if (response.status !== SESSION_EXPIRED || retried) return;
    // After this visit has finished, so the form's processing state starts afresh.
    setTimeout(resend, 0);
    return false;
  };
}
