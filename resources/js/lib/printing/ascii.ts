// Thermal printers in their default code page print only ASCII reliably, so every text is turned
// into its closest printable ASCII form before it is laid out or sent.

const replacements: Record<string, string> = {
  '\u00a0': ' ',
  '\u2007': ' ',
  '\u202f': ' ',
  '×': 'x',
  '‘': "'",
  '’': "'",
  '‚': "'",
  '‛': "'",
  '“': '"',
  '”': '"',
  '„': '"',
  '‟': '"',
  '–': '-',
  '—': '-',
  '…': '...',
  '•': '*',
  '·': '-',
};

const combiningMarks = /\p{M}/gu;

/** The text with accents dropped, typographic marks made plain and anything else as "?". */
export function toPrintableAscii(text: string): string {
  let replaced = '';
  for (const character of text) replaced += replacements[character] ?? character;
  const decomposed = replaced.normalize('NFKD').replace(combiningMarks, '');
  let out = '';
  // By code point, so an emoji becomes one "?" rather than two.
  for (const character of decomposed) {
    const code = character.codePointAt(0) ?? 0;
    out += code >= 0x20 && code <= 0x7e ? character : '?';
  }
  return out;
}
