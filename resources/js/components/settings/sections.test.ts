import { describe, expect, it } from 'vitest';
import { isCurrentSection, visibleSections } from './sections';

const keys = (permissions: string[], desktop: boolean) =>
  visibleSections(permissions, desktop).map((section) => section.key);

describe('settings sections', () => {
  it.each([
    [
      ['settings.manage', 'device.manage'],
      true,
      ['business', 'outlets', 'sources', 'device', 'connect', 'backups'],
    ],
    [
      ['settings.manage', 'device.manage'],
      false,
      ['business', 'outlets', 'sources', 'device', 'backups'],
    ],
    [['device.manage'], true, ['device', 'connect']],
    [['device.manage'], false, ['device']],
    [['pos.use'], true, []],
  ])('%j on a desktop server %s offers %j', (permissions, desktop, expected) => {
    expect(keys(permissions, desktop)).toEqual(expected);
  });

  it('marks a section current for its own address and the addresses below it', () => {
    const [business] = visibleSections(['settings.manage'], false);
    expect(isCurrentSection('/settings/business', business!)).toBe(true);
    expect(isCurrentSection('/settings/business?tab=logo', business!)).toBe(true);
    expect(isCurrentSection('/settings/outlets', business!)).toBe(false);
  });
});
