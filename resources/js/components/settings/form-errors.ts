import { translateError } from '@/lib/i18n';
import { toast } from '@/stores/toasts';

export type FieldErrors = Record<string, string>;

/**
 * Shows the server's refusals: errors of the form's own fields stay for display under them,
 * the rest (a refusal about the record as a whole) becomes an error toast.
 */
export function routeErrors(
  errors: Record<string, string>,
  fields: readonly string[],
): FieldErrors {
  const own: FieldErrors = {};
  for (const [field, error] of Object.entries(errors)) {
    if (fields.includes(field)) own[field] = error;
    else if (error) toast.error(translateError(error));
  }
  return own;
}
