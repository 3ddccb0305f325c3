const appName = 'Bilumo';

// "Bilumo" as a word at the start, so "Bilumo POS" stays but "Bilumofood" gets the suffix.
const startsWithAppName = /^Bilumo(?![\p{L}\p{N}_])/u;

/** The document title for a screen's own title: the app name is added unless already there. */
export function documentTitle(title: string | null | undefined): string {
  const text = (title ?? '').trim();
  if (text === '') return appName;
  if (startsWithAppName.test(text) || text.endsWith(`· ${appName}`)) return text;
  return `${text} · ${appName}`;
}
