import { describe, expect, it } from 'vitest';
import { fitWithin } from './photo';

describe('photo size', () => {
  it.each([
    ['a landscape camera photo', 4000, 3000, 640, 480],
    ['a portrait one', 3000, 4000, 480, 640],
    ['a small picture is not enlarged', 300, 200, 300, 200],
    ['exactly the limit stays', 640, 640, 640, 640],
    ['a thin strip keeps at least one pixel', 6400, 5, 640, 1],
  ])('%s', (_name, width, height, expectedWidth, expectedHeight) => {
    expect(fitWithin(width, height)).toEqual({ width: expectedWidth, height: expectedHeight });
  });
});
