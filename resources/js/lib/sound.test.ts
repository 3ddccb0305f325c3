import { describe, expect, it } from 'vitest';
import { CANCEL_SOUND, CHIME, NEW_ORDER_SOUND, type Note, scheduleNotes } from './sound';

type Call = [string, ...number[]];

// Just enough of the audio graph to see what was scheduled where.
class FakeParam {
  value = 1;
  calls: Call[] = [];
  setValueAtTime(value: number, time: number) {
    this.calls.push(['set', value, time]);
  }
  exponentialRampToValueAtTime(value: number, time: number) {
    this.calls.push(['ramp', value, time]);
  }
}

class FakeNode {
  targets: FakeNode[] = [];
  connect(target: FakeNode) {
    this.targets.push(target);
    return target;
  }
}

class FakeGain extends FakeNode {
  gain = new FakeParam();
}

class FakeOscillator extends FakeNode {
  type = 'sine';
  frequency = new FakeParam();
  started = -1;
  stopped = -1;
  start(time: number) {
    this.started = time;
  }
  stop(time: number) {
    this.stopped = time;
  }
}

function fakeContext(currentTime: number) {
  const oscillators: FakeOscillator[] = [];
  const gains: FakeGain[] = [];
  const destination = new FakeNode();
  const context = {
    currentTime,
    destination,
    createGain: () => {
      const gain = new FakeGain();
      gains.push(gain);
      return gain;
    },
    createOscillator: () => {
      const oscillator = new FakeOscillator();
      oscillators.push(oscillator);
      return oscillator;
    },
  };
  return { context: context as unknown as BaseAudioContext, oscillators, gains, destination };
}

/** The level an oscillator reaches at the master: its own gain stages times the envelope peak. */
function describeGraph(notes: readonly Note[], currentTime = 10) {
  const audio = fakeContext(currentTime);
  scheduleNotes(audio.context, notes);
  const master = audio.gains[0]!;
  return {
    master,
    destination: audio.destination,
    voices: audio.oscillators.map((oscillator) => {
      let node: FakeNode = oscillator.targets[0]!;
      let level = 1;
      let envelope: FakeGain | null = null;
      while (node !== master) {
        const gain = node as FakeGain;
        const peak = gain.gain.calls.find((call) => call[0] === 'ramp');
        if (peak) envelope = gain;
        level *= peak ? peak[1]! : gain.gain.value;
        node = gain.targets[0]!;
      }
      return {
        wave: oscillator.type,
        frequency: oscillator.frequency.value,
        start: oscillator.started,
        stop: oscillator.stopped,
        level,
        envelope: envelope?.gain.calls,
      };
    }),
  };
}

const close = (value: number) => expect.closeTo(value, 6);

describe('alert sounds', () => {
  it('plays the chime as two notes, each with its octave, through a master gain', () => {
    const { master, destination, voices } = describeGraph(CHIME, 10);
    expect(master.gain.value).toBe(0.9);
    expect(master.targets).toEqual([destination]);
    expect(voices).toEqual([
      {
        wave: 'sine',
        frequency: 783.99,
        start: close(10.02),
        stop: close(10.62),
        level: 0.3,
        envelope: expect.any(Array),
      },
      {
        wave: 'sine',
        frequency: 1567.98,
        start: close(10.02),
        stop: close(10.62),
        level: close(0.054),
        envelope: expect.any(Array),
      },
      {
        wave: 'sine',
        frequency: 1046.5,
        start: close(10.19),
        stop: close(11.14),
        level: 0.3,
        envelope: expect.any(Array),
      },
      {
        wave: 'sine',
        frequency: 2093,
        start: close(10.19),
        stop: close(11.14),
        level: close(0.054),
        envelope: expect.any(Array),
      },
    ]);
    // Rises from near silence to the note's gain in 12 ms and falls back by the note's end.
    expect(voices[2]!.envelope).toEqual([
      ['set', 0.0001, close(10.19)],
      ['ramp', 0.3, close(10.202)],
      ['ramp', 0.0001, close(11.09)],
    ]);
  });

  it('repeats the chime 0.75 s later and softer for a new order', () => {
    const { voices } = describeGraph(NEW_ORDER_SOUND, 0);
    const mains = voices.filter((_, index) => index % 2 === 0);
    expect(mains.map((voice) => [voice.frequency, voice.start, voice.level])).toEqual([
      [783.99, close(0.02), 0.3],
      [1046.5, close(0.19), 0.3],
      [783.99, close(0.77), close(0.24)],
      [1046.5, close(0.94), close(0.24)],
    ]);
  });

  it('plays the cancel sound on triangle waves', () => {
    const { voices } = describeGraph(CANCEL_SOUND, 0);
    expect(voices.map((voice) => [voice.wave, voice.frequency, voice.start, voice.stop])).toEqual([
      ['triangle', 523.25, close(0.02), close(0.57)],
      ['triangle', 1046.5, close(0.02), close(0.57)],
      ['triangle', 392, close(0.26), close(1.11)],
      ['triangle', 784, close(0.26), close(1.11)],
    ]);
    expect(voices[0]!.level).toBe(0.32);
  });
});
