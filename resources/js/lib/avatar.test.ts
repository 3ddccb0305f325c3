import { describe, expect, it } from 'vitest';
import { avatarColorIndex, initials, nameHash } from './avatar';
import { categoryColor, sourceColor } from './colors';

describe('avatar', () => {
  it.each([
    ['Sari Wulandari', 'SW'],
    ['budi', 'BU'],
    ['Ni Made Ayu Lestari', 'NL'],
    ['  ', '?'],
    ['', '?'],
    ['A', 'A'],
  ])('initials of %j', (name, text) => {
    expect(initials(name)).toBe(text);
  });

  it('hashes like the 32-bit reference', () => {
    // 7 * 31 + 65 = 282 for "A"; a long name must wrap as unsigned 32-bit, not lose precision.
    expect(nameHash('')).toBe(7);
    expect(nameHash('A')).toBe(282);
    expect(nameHash('AB')).toBe(282 * 31 + 66);
    let reference = 7n;
    const long = 'Ni Made Ayu Lestari Putri Wulandari';
    for (const unit of long) reference = (reference * 31n + BigInt(unit.charCodeAt(0))) % 2n ** 32n;
    expect(nameHash(long)).toBe(Number(reference));
    expect(avatarColorIndex(long)).toBe(Number(reference % 6n));
  });
});

describe('colours', () => {
  it('falls back to slate for an unknown category colour', () => {
    expect(categoryColor('purple')).toEqual(categoryColor('slate'));
    expect(categoryColor('rose').dot).toBe('bg-rose-500');
  });

  it('colours sources without a code violet and unknown codes like "other"', () => {
    expect(sourceColor(null)).toContain('violet');
    expect(sourceColor('mystery')).toBe(sourceColor('other'));
    expect(sourceColor('gofood')).toContain('red');
  });
});
