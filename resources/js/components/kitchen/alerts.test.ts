import { describe, expect, it } from 'vitest';
import { type KitchenAlert, pushAlert } from './alerts';

const alert = (key: string, number = 1): KitchenAlert => ({
  key,
  kind: 'new',
  orderId: number,
  number,
  round: 1,
});

describe('alert list', () => {
  it('keeps the newest three', () => {
    let alerts: KitchenAlert[] = [];
    for (const key of ['a', 'b', 'c', 'd']) alerts = pushAlert(alerts, alert(key));
    expect(alerts.map((kept) => kept.key)).toEqual(['b', 'c', 'd']);
  });

  it('replaces an alert with the same key and moves it to the newest place', () => {
    const alerts = pushAlert([alert('a'), alert('b', 2), alert('c')], alert('b', 9));
    expect(alerts.map((kept) => [kept.key, kept.number])).toEqual([
      ['a', 1],
      ['c', 1],
      ['b', 9],
    ]);
  });
});
