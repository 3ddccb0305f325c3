export type SectionKey = 'business' | 'outlets' | 'sources' | 'device' | 'connect' | 'backups';

export type Section = { key: SectionKey; href: string };

const SECTIONS: (Section & { permission: string; desktopOnly?: boolean })[] = [
  { key: 'business', href: '/settings/business', permission: 'settings.manage' },
  { key: 'outlets', href: '/settings/outlets', permission: 'settings.manage' },
  { key: 'sources', href: '/settings/sources', permission: 'settings.manage' },
  { key: 'device', href: '/settings/device', permission: 'device.manage' },
  // Other devices can only reach the address of the computer that runs the program.
  { key: 'connect', href: '/settings/connect', permission: 'device.manage', desktopOnly: true },
  { key: 'backups', href: '/settings/backups', permission: 'settings.manage' },
];

/** The settings sections this user may open. */
export function visibleSections(
  permissions: readonly string[] | null | undefined,
  desktop: boolean | null | undefined,
): Section[] {
  const held = new Set(permissions ?? []);
  return SECTIONS.filter(
    (section) => held.has(section.permission) && (!section.desktopOnly || desktop === true),
  ).map(({ key, href }) => ({ key, href }));
}

export function isCurrentSection(url: string, section: Section): boolean {
  return url.startsWith(section.href);
}
