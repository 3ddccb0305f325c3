import { describe, expect, it } from 'vitest';
import { frameFor, loadFrame, resolvePage } from './app';
import AppFrame from './components/frame/app-frame';
import MarketingFrame from './components/frame/marketing-frame';

describe('frameFor', () => {
  it.each([
    ['Auth/Login', null],
    ['Auth/Register', null],
    ['Auth/Invite', null],
    ['Error', null],
    ['Receipt', null],
    ['Marketing/Home', MarketingFrame],
    ['Marketing/Pricing', MarketingFrame],
    ['Pos', AppFrame],
    ['Kitchen', AppFrame],
    ['Home', AppFrame],
    ['Orders/Index', AppFrame],
    ['Settings/Device', AppFrame],
    // Only the exact names and the folder prefixes escape the app frame.
    ['Receipts/Index', AppFrame],
    ['Authorization', AppFrame],
  ])('%s', async (name, frame) => {
    await loadFrame(name);
    expect(frameFor(name)).toBe(frame);
  });
});

describe('resolvePage', () => {
  it('loads a page module by its path under pages/', async () => {
    const { default: ErrorPage } = await import('./pages/Error');
    expect(await resolvePage('Error')).toBe(ErrorPage);
  });

  it.each(['Nope', 'Orders/Missing', 'error', '../app', 'app.test'])(
    'fails for %j with the name in the message',
    async (name) => {
      await expect(resolvePage(name)).rejects.toThrow(`Page not found: ${name}`);
    },
  );
});
