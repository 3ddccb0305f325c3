import { describe, expect, it } from 'vitest';
import template from '../../views/app.html?raw';

// The pre-paint theme script is the one inline script without attributes in the template.
const prePaintScript = /<script>([\s\S]*?)<\/script>/.exec(template)?.[1] ?? '';

type Device = {
  path: string;
  stored?: string | null;
  prefersDark?: boolean;
  storage?: 'blocked';
  noMatchMedia?: boolean;
};

/** Runs the template's script against a fake browser and reports whether it went dark. */
function runPrePaint(device: Device): boolean {
  const classes = new Set<string>();
  const window = {
    location: { pathname: device.path },
    get localStorage() {
      if (device.storage === 'blocked') throw new Error('SecurityError');
      return {
        getItem: (key: string) => (key === 'bilumo.theme' ? (device.stored ?? null) : null),
      };
    },
    matchMedia: device.noMatchMedia
      ? undefined
      : (query: string) => ({
          matches: query === '(prefers-color-scheme: dark)' && device.prefersDark === true,
        }),
  };
  const document = { documentElement: { classList: { add: (name: string) => classes.add(name) } } };
  new Function('window', 'document', prePaintScript)(window, document);
  return classes.has('dark');
}

describe('pre-paint theme script', () => {
  it('is present', () => {
    expect(prePaintScript).toContain('bilumo.theme');
  });

  it.each<[string, Device, boolean]>([
    ['dark choice', { path: '/pos', stored: 'dark' }, true],
    ['light choice on a dark device', { path: '/pos', stored: 'light', prefersDark: true }, false],
    ['no choice on a dark device', { path: '/pos', prefersDark: true }, false],
    ['system on a dark device', { path: '/kitchen', stored: 'system', prefersDark: true }, true],
    ['system on a light device', { path: '/kitchen', stored: 'system' }, false],
    ['unknown value counts as light', { path: '/pos', stored: 'Dark', prefersDark: true }, false],
    ['"/r" prefix alone is not public', { path: '/reports', stored: 'dark' }, true],
    ['"/pricing" is matched exactly', { path: '/pricing/x', stored: 'dark' }, true],
    ['root', { path: '/', stored: 'dark' }, false],
    ['pricing', { path: '/pricing', stored: 'system', prefersDark: true }, false],
    ['about', { path: '/about', stored: 'dark' }, false],
    ['register', { path: '/register', stored: 'dark' }, false],
    ['invitation', { path: '/invite/abc123', stored: 'dark' }, false],
    ['public receipt', { path: '/r/9f2c', stored: 'system', prefersDark: true }, false],
  ])('%s', (_label, device, dark) => {
    expect(runPrePaint(device)).toBe(dark);
  });

  it.each<[string, Device]>([
    ['blocked storage', { path: '/pos', storage: 'blocked' }],
    ['no matchMedia', { path: '/pos', stored: 'system', noMatchMedia: true }],
  ])('stays light and silent with %s', (_label, device) => {
    expect(runPrePaint(device)).toBe(false);
  });
});
