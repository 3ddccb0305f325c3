import { describe, expect, it } from 'vitest';
import { closeDistance, releaseCloses } from './sheet-drag';

describe('sheet release', () => {
  it('needs the smaller of 140 px and 30 % of the height', () => {
    expect(closeDistance(1000)).toBe(140);
    expect(closeDistance(300)).toBe(90);
  });

  const slow = [
    { time: 0, y: 0 },
    { time: 400, y: 50 },
    { time: 800, y: 100 },
  ];

  it.each([
    ['pulled past the distance', 141, 1000, slow, true],
    ['pulled exactly the distance', 140, 1000, slow, false],
    ['a short sheet pulled past 30 %', 91, 300, slow, true],
    [
      'flicked fast',
      40,
      1000,
      [
        { time: 0, y: 0 },
        { time: 900, y: 5 },
        { time: 960, y: 40 },
      ],
      true,
    ],
    [
      'fast but too short',
      20,
      1000,
      [
        { time: 0, y: 0 },
        { time: 10, y: 20 },
      ],
      false,
    ],
    [
      'far but older than the flick window',
      60,
      1000,
      [
        { time: 0, y: 0 },
        { time: 50, y: 55 },
        { time: 300, y: 60 },
      ],
      false,
    ],
    ['slow drag below the distance', 100, 1000, slow, false],
  ])('%s', (_name, offset, height, samples, closes) => {
    expect(releaseCloses(offset, height, samples)).toBe(closes);
  });
});
