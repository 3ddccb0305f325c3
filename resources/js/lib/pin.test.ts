import { describe, expect, it } from 'vitest';
import { filterPin, pinKey, pinLength } from '@/lib/pin';

describe('filterPin', () => {
  it.each([
    ['12a4', 6, '124'],
    ['1234567', 6, '123456'],
    [' 12 34 ', 4, '1234'],
    ['١٢٣٤', 6, ''], // other scripts' digits are not PIN digits
    ['12345', 4, '1234'],
  ])('%j at length %i keeps %j', (value, length, kept) => {
    expect(filterPin(value, length)).toBe(kept);
  });
});

describe('pinLength', () => {
  it.each([
    [4, 4],
    [6, 6],
    [3, 4],
    [9, 6],
    [null, 4],
    [undefined, 4],
    [Number.NaN, 4],
  ])('%s gives %i', (length, positions) => {
    expect(pinLength(length)).toBe(positions);
  });
});

describe('pinKey', () => {
  const key = (k: string, mods: Partial<Record<'ctrlKey' | 'altKey' | 'metaKey', boolean>> = {}) =>
    pinKey({ key: k, ctrlKey: false, altKey: false, metaKey: false, ...mods });

  it('takes digits and Backspace only', () => {
    expect(key('7')).toBe('7');
    expect(key('Backspace')).toBe('backspace');
    expect(key('a')).toBeNull();
    expect(key('Enter')).toBeNull();
  });

  it('ignores shortcuts such as Ctrl+1 (switching tabs)', () => {
    expect(key('1', { ctrlKey: true })).toBeNull();
    expect(key('1', { altKey: true })).toBeNull();
    expect(key('Backspace', { metaKey: true })).toBeNull();
  });
});
