import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultDocument } from './document';
import { rollover } from './rollover';
import { char, deepFreeze, kst } from './test-helpers';
import type { StateDocument } from './types';

// Stored period: Thursday 2025-01-02 (daily), week of Wednesday 2025-01-01.
function fixture(dailyKey = '2025-01-02', weeklyKey = '2025-01-01'): StateDocument {
  return {
    ...defaultDocument(),
    characters: [char('a', { enabled: ['chaos', 'abyss-dungeon', 'raid:지평 1단'] })],
    progress: {
      a: { chaos: 1, guardian: 1, 'abyss-dungeon': 7, 'raid:지평 1단': 1, 'not-a-task': 3 },
      gone: { milestone: 1, chaos: 1 },
    },
    dailyContent: { 'adventure-island': 2, 'chaos-gate': 1 },
    shop: { 'estate-coin': true, 'estate-box': true, orphan: true, 'sm-top': false, 'guild-exp': 1 } as unknown as StateDocument['shop'],
    dailyKey,
    weeklyKey,
  };
}

const weekly = { 'abyss-dungeon': 7, 'raid:지평 1단': 1 };
const daily = { chaos: 1, guardian: 1 };

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('rollover', () => {
  it('returns none and leaves the document alone while both keys are current', () => {
    vi.setSystemTime(kst(2025, 1, 2, 23));
    const doc = deepFreeze(fixture());
    expect(rollover(doc)).toBeUndefined();
  });

  // now, stored keys, new keys, kept progress of 'a', kept progress of 'gone', kept ticks, daily contents kept
  it.each<[string, number, [string, string], [string, string], object, object, string[], boolean]>([
    [
      'Wednesday 06:00: both periods end',
      kst(2025, 1, 8, 6),
      ['2025-01-07', '2025-01-01'],
      ['2025-01-08', '2025-01-08'],
      {},
      {},
      ['orphan'],
      false,
    ],
    [
      'Thursday 06:00: only the day ends',
      kst(2025, 1, 3, 6),
      ['2025-01-02', '2025-01-01'],
      ['2025-01-03', '2025-01-01'],
      weekly,
      { milestone: 1 },
      ['estate-box', 'orphan', 'guild-exp'],
      false,
    ],
    ['two weeks away', kst(2025, 1, 16, 12), ['2025-01-02', '2025-01-01'], ['2025-01-16', '2025-01-15'], {}, {}, ['orphan'], false],
    [
      'only the stored week is old',
      kst(2025, 1, 2, 12),
      ['2025-01-02', '2024-12-25'],
      ['2025-01-02', '2025-01-01'],
      daily,
      { chaos: 1 },
      ['estate-coin', 'orphan'],
      true,
    ],
    [
      'the clock set back a day',
      kst(2025, 1, 1, 12),
      ['2025-01-02', '2025-01-01'],
      ['2025-01-01', '2025-01-01'],
      weekly,
      { milestone: 1 },
      ['estate-box', 'orphan', 'guild-exp'],
      false,
    ],
  ])('%s', (_l, now, [dailyKey, weeklyKey], newKeys, keptA, keptGone, ticks, contentsKept) => {
    vi.setSystemTime(now);
    const doc = deepFreeze(fixture(dailyKey, weeklyKey));
    const before = JSON.stringify(doc);
    const next = rollover(doc)!;
    expect(next).toBeDefined();
    expect(JSON.stringify(doc)).toBe(before);
    expect(next.progress).toEqual({ a: keptA, gone: keptGone });
    expect(next.shop).toEqual(Object.fromEntries(ticks.map((t) => [t, true])));
    expect(next.dailyContent).toEqual(contentsKept ? doc.dailyContent : {});
    expect([next.dailyKey, next.weeklyKey]).toEqual(newKeys);
    expect(next.characters).toBe(doc.characters);
    expect(next.shopSections).toBe(doc.shopSections);
    expect(next.settings).toBe(doc.settings);
    expect(rollover(next)).toBeUndefined();
  });

  it('gives a tick the type of the later item when two items share an id', () => {
    vi.setSystemTime(kst(2025, 1, 3, 6)); // daily change only
    const doc = fixture();
    doc.shop = { dup: true, dup2: true };
    doc.shopSections = [
      {
        id: 's1',
        title: 'A',
        visible: false,
        items: [
          { id: 'dup', name: 'x', type: 'weekly' },
          { id: 'dup2', name: 'y', type: 'daily' },
        ],
        collapsed: false,
      },
      {
        id: 's2',
        title: 'B',
        visible: true,
        items: [
          { id: 'dup', name: 'x', type: 'daily', visible: false },
          { id: 'dup2', name: 'y', type: 'weekly' },
        ],
        collapsed: false,
      },
    ];
    expect(rollover(doc)!.shop).toEqual({ dup2: true });
  });
});
