import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import {
  audioRunning,
  audioSupported,
  onAudioChange,
  onNextGesture,
  pageHasSeenGesture,
  playTestSound,
  readSoundSetting,
  type SoundSetting,
  startAudio,
  writeSoundSetting,
} from '@/lib/sound';

/** Marks the header's sound buttons, which start audio themselves. */
export const SOUND_CONTROL = '[data-sound-control]';

export type SoundControl = 'turnOn' | 'mute' | 'unmute' | 'none';

/** The sound setting of this device and the state of the audio engine behind it. */
export function useKitchenSound() {
  const [setting, setSetting] = useState<SoundSetting>(readSoundSetting);
  const running = useSyncExternalStore(onAudioChange, audioRunning, () => false);
  const supported = audioSupported();

  // Audio may only start from a gesture: at once when the page has had one, else at the next.
  useEffect(() => {
    if (setting !== 'on' || running || !supported) return;
    if (pageHasSeenGesture()) void startAudio();
    // A tap on "Turn on sound" is left to the button: starting audio here would redraw the
    // header under the pointer and the button's own click, with its test chime, would be lost.
    return onNextGesture(() => void startAudio(), SOUND_CONTROL);
  }, [setting, running, supported]);

  const turnOn = useCallback(() => {
    setSetting('on');
    writeSoundSetting('on');
    void startAudio().then((started) => {
      if (started) playTestSound();
    });
  }, []);

  const mute = useCallback(() => {
    setSetting('off');
    writeSoundSetting('off');
  }, []);

  let control: SoundControl;
  if (setting === 'off') control = 'unmute';
  else if (running) control = 'mute';
  // Without an audio engine there is nothing to turn on; muting still records the choice.
  else control = supported ? 'turnOn' : 'mute';

  return { enabled: setting === 'on', control, turnOn, mute };
}
