// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, type Rendered } from '@/test/render';

// An audio engine that, like a browser's, stays suspended until resumed.
class FakeAudioContext extends EventTarget {
  static made = 0;
  static oscillators = 0;
  state: AudioContextState = 'suspended';
  currentTime = 0;
  destination = {};
  constructor() {
    super();
    FakeAudioContext.made += 1;
  }
  async resume() {
    this.state = 'running';
    this.dispatchEvent(new Event('statechange'));
  }
  createGain() {
    return {
      gain: { value: 1, setValueAtTime() {}, exponentialRampToValueAtTime() {} },
      connect() {},
    };
  }
  createOscillator() {
    FakeAudioContext.oscillators += 1;
    return { type: 'sine', frequency: { value: 0 }, connect() {}, start() {}, stop() {} };
  }
}

let view: Rendered | null = null;
let control: { control: string; turnOn: () => void; mute: () => void } | null = null;

async function mount() {
  // A fresh module per test: the engine is one per page.
  vi.resetModules();
  const { useKitchenSound } = await import('./use-kitchen-sound');
  function Probe() {
    control = useKitchenSound();
    return null;
  }
  view = render(<Probe />);
}

const settle = () => act(async () => {});

beforeEach(() => {
  FakeAudioContext.made = 0;
  FakeAudioContext.oscillators = 0;
  vi.stubGlobal('AudioContext', FakeAudioContext);
  localStorage.clear();
});

afterEach(() => {
  view?.unmount();
  view = null;
  vi.unstubAllGlobals();
});

describe('kitchen sound', () => {
  it('waits for a gesture anywhere, then runs without playing anything', async () => {
    await mount();
    expect(control?.control).toBe('turnOn');
    expect(FakeAudioContext.made).toBe(0);
    await act(async () => {
      document.body.dispatchEvent(new Event('pointerup', { bubbles: true }));
    });
    expect(control?.control).toBe('mute');
    expect(FakeAudioContext.oscillators).toBe(0);
  });

  it('leaves a tap on its own button to the button, which plays the test chime', async () => {
    await mount();
    const button = document.createElement('button');
    button.dataset.soundControl = '';
    document.body.append(button);
    await act(async () => {
      button.dispatchEvent(new Event('pointerup', { bubbles: true }));
    });
    expect(FakeAudioContext.made).toBe(0);
    await act(async () => control?.turnOn());
    await settle();
    expect(control?.control).toBe('mute');
    expect(localStorage.getItem('bilumo.kitchen.sound')).toBe('on');
    expect(FakeAudioContext.oscillators).toBe(4);
    button.remove();
  });

  it('remembers muting and stays quiet at later gestures', async () => {
    await mount();
    await act(async () => control?.mute());
    expect(localStorage.getItem('bilumo.kitchen.sound')).toBe('off');
    expect(control?.control).toBe('unmute');
    await act(async () => {
      document.body.dispatchEvent(new Event('click', { bubbles: true }));
    });
    expect(FakeAudioContext.made).toBe(0);
  });

  it('starts muted when this device chose so', async () => {
    localStorage.setItem('bilumo.kitchen.sound', 'off');
    await mount();
    expect(control?.control).toBe('unmute');
  });
});
