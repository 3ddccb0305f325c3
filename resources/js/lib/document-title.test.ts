import { describe, expect, it } from 'vitest';
import { documentTitle } from './document-title';

describe('documentTitle', () => {
  it.each([
    [undefined, 'Bilumo'],
    ['', 'Bilumo'],
    ['   ', 'Bilumo'],
    ['Orders', 'Orders · Bilumo'],
    ['Bilumo', 'Bilumo'],
    ['Bilumo POS', 'Bilumo POS'],
    ['Kitchen · Bilumo', 'Kitchen · Bilumo'],
    // Only the whole word counts, and only at the start or after the separator.
    ['Bilumofood', 'Bilumofood · Bilumo'],
    ['About Bilumo', 'About Bilumo · Bilumo'],
  ])('%j gives %j', (title, expected) => {
    expect(documentTitle(title)).toBe(expected);
  });
});
