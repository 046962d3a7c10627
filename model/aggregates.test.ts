import { describe, expect, it } from 'vitest';
import {
  computeCharacterProgress,
  computeProgressTotals,
  computeUnearnedGold,
  computeWeeklyGold,
  countUndoneDaily,
  globalEventBonus,
  percent,
} from './aggregates';
import { raidTaskIdsForLevel } from './catalog';
import { char } from './test-helpers';
import type { Character, GlobalEvent } from './types';

const earner = (id: string, level: string, extra: Partial<Character> = {}) =>
  char(id, { earnsGold: true, itemLevel: level, enabled: raidTaskIdsForLevel(level), ...extra });

describe('computeUnearnedGold', () => {
  it('is all zero without characters', () => {
    expect(computeUnearnedGold([], {})).toEqual({ tradeable: 0, bound: 0, total: 0, topRaids: [], raidCount: 0 });
  });

  it('sums the undone raids of a 1700 earner and lists them by gold', () => {
    const chars = [earner('a', '1700', { name: '본캐' })];
    const all = computeUnearnedGold(chars, {});
    expect([all.tradeable, all.bound, all.total, all.raidCount]).toEqual([30000, 60000, 90000, 3]);
    expect(all.topRaids).toEqual([
      { charName: '본캐', charLevel: '1700', name: '4막 노말', gold: 33000 },
      { charName: '본캐', charLevel: '1700', name: '지평 1단', gold: 30000 },
      { charName: '본캐', charLevel: '1700', name: '3막 하드', gold: 27000 },
    ]);
    const ticked = computeUnearnedGold(chars, { a: { 'raid:4막 노말': 1 } });
    expect([ticked.tradeable, ticked.bound, ticked.total, ticked.raidCount]).toEqual([13500, 43500, 57000, 2]);
  });

  it('keeps ties in character order, then raid order', () => {
    const chars = [earner('x', '1740', { name: 'A' }), earner('y', '1750', { name: 'B' })];
    const r = computeUnearnedGold(chars, {});
    expect(r.raidCount).toBe(6);
    expect(r.topRaids.map((t) => [t.charName, t.name, t.gold])).toEqual([
      ['A', '세르카 나메', 54000],
      ['B', '세르카 나메', 54000],
      ['A', '종막 하드', 52000],
    ]);
  });

  // What leaves a raid out of the unearned gold.
  it.each<[string, Character, Record<string, Record<string, number>>]>([
    ['a character that does not earn gold', earner('a', '1700', { earnsGold: false }), {}],
    ['a character without a bracket', earner('a', '1700', { itemLevel: '1600' }), {}],
    ['a character with an empty item level', earner('a', '1700', { itemLevel: '' }), {}],
    ['raid tasks not enabled', earner('a', '1700', { enabled: ['chaos'] }), {}],
    ['raids of another bracket', earner('a', '1700', { enabled: raidTaskIdsForLevel(1640) }), {}],
    ['counts above one', earner('a', '1700'), { a: { 'raid:지평 1단': 3, 'raid:4막 노말': 1, 'raid:3막 하드': 2 } }],
  ])('counts nothing for %s', (_l, c, progress) => {
    expect(computeUnearnedGold([c], progress)).toMatchObject({ total: 0, raidCount: 0, topRaids: [] });
  });

  it('shows the stored item level text as is', () => {
    expect(computeUnearnedGold([earner('a', '1,700.5')], {}).topRaids[0].charLevel).toBe('1,700.5');
  });
});

describe('daily and weekly progress', () => {
  const single = char('a', { enabled: ['chaos', 'guardian', 'milestone', 'abyss-dungeon', 'no-such-task'] });
  const progress = { a: { 'abyss-dungeon': 7, milestone: 1, chaos: 1, 'no-such-task': 5 } };

  it('totals weekly and daily tasks apart', () => {
    expect(computeProgressTotals([single], progress)).toEqual({
      total: 15,
      done: 8,
      pct: 53,
      daily: { total: 2, done: 1, pct: 50 },
    });
  });

  it('totals one character over all its tasks', () => {
    expect(computeCharacterProgress(single, progress)).toEqual({ total: 17, done: 9, pct: 53 });
  });

  it('cuts counts to the maximum and ignores counts that are not numbers', () => {
    const c = char('a', { enabled: ['milestone', 'paradise', 'chaos'] });
    expect(computeCharacterProgress(c, { a: { milestone: 4, paradise: 'x' as unknown as number, chaos: -2 } })).toEqual({
      total: 7,
      done: 1,
      pct: 14,
    });
  });

  it('counts undone dailies of every character, earner or not', () => {
    const chars = [
      char('a', { earnsGold: true, enabled: ['chaos', 'guardian', 'milestone'] }),
      char('b', { enabled: ['chaos', 'guardian', 'no-such-task'] }),
      char('c', { enabled: [] }),
    ];
    expect(countUndoneDaily(chars, { a: { chaos: 1 }, b: { guardian: 2 } })).toBe(2);
  });

  it('is all zero without characters or tasks', () => {
    expect(computeProgressTotals([], {})).toEqual({ total: 0, done: 0, pct: 0, daily: { total: 0, done: 0, pct: 0 } });
    expect(computeCharacterProgress(char('a'), {})).toEqual({ total: 0, done: 0, pct: 0 });
    expect(countUndoneDaily([], {})).toBe(0);
  });

  it.each([
    [1, 8, 13],
    [1, 200, 1],
    [1, 3, 33],
    [2, 3, 67],
    [7, 14, 50],
    [0, 5, 0],
    [5, 5, 100],
    [3, 0, 0],
  ])('%i of %i is %i percent', (done, total, pct) => {
    expect(percent(done, total)).toBe(pct);
  });
});

describe('computeWeeklyGold', () => {
  it.each<[string, Character[], [number, number, number, number]]>([
    ['no characters', [], [0, 0, 0, 0]],
    ['one 1700 earner, whatever is enabled', [char('a', { earnsGold: true, itemLevel: '1700' })], [30000, 60000, 90000, 1]],
    ['an earner without a bracket', [char('a', { earnsGold: true, itemLevel: '' })], [0, 0, 0, 1]],
    ['a non-earner', [char('a', { itemLevel: '1750' })], [0, 0, 0, 0]],
    [
      'seven earners at 1640',
      Array.from({ length: 7 }, (_, i) => char(`c${i}`, { earnsGold: true, itemLevel: '1640' })),
      [50400, 106400, 156800, 7],
    ],
  ])('%s', (_l, chars, [tradeable, bound, total, earners]) => {
    expect(computeWeeklyGold(chars)).toEqual({ tradeable, bound, total, earners });
  });
});

describe('globalEventBonus', () => {
  it.each<[string, unknown[], number]>([
    [
      'documented lines',
      [
        { id: 'a', level: '', tradeable: 1000, bound: 500 },
        { id: 'b', level: '', tradeable: 0, bound: 0 },
      ],
      1500,
    ],
    [
      'absent and non-numeric amounts',
      [{ id: 'a', tradeable: '1000', bound: 300 }, { id: 'b' }, { id: 'c', tradeable: Number.NaN, bound: 2 }],
      302,
    ],
    ['no lines', [], 0],
  ])('%s', (_l, events, bonus) => {
    expect(globalEventBonus(events as GlobalEvent[])).toBe(bonus);
  });
});
