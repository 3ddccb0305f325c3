// Alert sounds, synthesised in the browser's audio engine so no sound file has to load on a
// kitchen tablet. Browsers start audio only after a user gesture, so the engine is created on
// demand and its state is followed for the screen's sound control.

import { readStorage, storageKeys, writeStorage } from '@/lib/storage';

export type Note = {
  wave: OscillatorType;
  frequency: number;
  /** Seconds after the sound's start. */
  at: number;
  duration: number;
  gain: number;
};

export const OVERTONE_GAIN = 0.18;
export const MASTER_GAIN = 0.9;
export const ATTACK_S = 0.012;
export const STOP_AFTER_S = 0.05;
export const START_DELAY_S = 0.02;
const SILENT = 0.0001;

export const CHIME: readonly Note[] = [
  { wave: 'sine', frequency: 783.99, at: 0, duration: 0.55, gain: 0.3 },
  { wave: 'sine', frequency: 1046.5, at: 0.17, duration: 0.9, gain: 0.3 },
];

export const CANCEL_SOUND: readonly Note[] = [
  { wave: 'triangle', frequency: 523.25, at: 0, duration: 0.5, gain: 0.32 },
  { wave: 'triangle', frequency: 392, at: 0.24, duration: 0.8, gain: 0.32 },
];

/** The chime, then the chime again a little softer, so a busy kitchen hears it twice. */
export const NEW_ORDER_SOUND: readonly Note[] = [
  ...CHIME,
  ...CHIME.map((note) => ({ ...note, at: note.at + 0.75, gain: note.gain * 0.8 })),
];

/** Schedules the notes on the context: each an oscillator plus its octave, under one envelope. */
export function scheduleNotes(context: BaseAudioContext, notes: readonly Note[]): void {
  const master = context.createGain();
  master.gain.value = MASTER_GAIN;
  master.connect(context.destination);
  const start = context.currentTime + START_DELAY_S;
  for (const note of notes) {
    const begin = start + note.at;
    const end = begin + note.duration;
    const envelope = context.createGain();
    envelope.gain.setValueAtTime(SILENT, begin);
    envelope.gain.exponentialRampToValueAtTime(note.gain, begin + ATTACK_S);
    envelope.gain.exponentialRampToValueAtTime(SILENT, end);
    envelope.connect(master);

    const overtoneLevel = context.createGain();
    overtoneLevel.gain.value = OVERTONE_GAIN;
    overtoneLevel.connect(envelope);

    for (const [frequency, target] of [
      [note.frequency, envelope],
      [note.frequency * 2, overtoneLevel],
    ] as const) {
      const oscillator = context.createOscillator();
      oscillator.type = note.wave;
      oscillator.frequency.value = frequency;
      oscillator.connect(target);
      oscillator.start(begin);
      oscillator.stop(end + STOP_AFTER_S);
    }
  }
}

type AudioContextClass = new () => AudioContext;

function audioClass(): AudioContextClass | null {
  if (typeof window === 'undefined') return null;
  const scope = window as unknown as {
    AudioContext?: AudioContextClass;
    webkitAudioContext?: AudioContextClass;
  };
  return scope.AudioContext ?? scope.webkitAudioContext ?? null;
}

let context: AudioContext | null = null;
const listeners = new Set<() => void>();

function notify() {
  for (const listener of listeners) listener();
}

export function audioSupported(): boolean {
  return audioClass() !== null;
}

export function audioRunning(): boolean {
  return context?.state === 'running';
}

export function onAudioChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Creates or resumes the engine; true once it runs. Without a gesture the browser may refuse. */
export async function startAudio(): Promise<boolean> {
  const Class = audioClass();
  if (!Class) return false;
  try {
    if (!context) {
      context = new Class();
      context.addEventListener('statechange', notify);
    }
    if (context.state !== 'running') await context.resume();
  } catch {
    // No output device or not allowed yet: the screen keeps offering to turn sound on.
  }
  notify();
  return audioRunning();
}

function play(notes: readonly Note[]): boolean {
  if (!context || context.state !== 'running') return false;
  try {
    scheduleNotes(context, notes);
    return true;
  } catch {
    return false;
  }
}

export const playNewOrderSound = () => play(NEW_ORDER_SOUND);
export const playCancelSound = () => play(CANCEL_SOUND);
export const playTestSound = () => play(CHIME);

export type SoundSetting = 'on' | 'off';

export function readSoundSetting(): SoundSetting {
  return readStorage(storageKeys.kitchenSound) === 'off' ? 'off' : 'on';
}

export function writeSoundSetting(setting: SoundSetting): void {
  writeStorage(storageKeys.kitchenSound, setting);
}

/** Whether this page has already had a user gesture, which lets audio start without another. */
export function pageHasSeenGesture(): boolean {
  if (typeof navigator === 'undefined') return false;
  return (
    (navigator as Navigator & { userActivation?: { hasBeenActive: boolean } }).userActivation
      ?.hasBeenActive ?? false
  );
}

const gestureEvents = ['pointerup', 'touchend', 'keydown', 'click'] as const;

/**
 * Calls back once, at the next gesture anywhere on the page outside `skip`; returns the cancel
 * function.
 */
export function onNextGesture(callback: () => void, skip?: string): () => void {
  let done = false;
  const handler = (event: Event) => {
    if (done) return;
    if (skip && event.target instanceof Element && event.target.closest(skip)) return;
    done = true;
    cancel();
    callback();
  };
  const cancel = () => {
    for (const name of gestureEvents) document.removeEventListener(name, handler, true);
  };
  for (const name of gestureEvents) document.addEventListener(name, handler, true);
  return () => {
    done = true;
    cancel();
  };
}
