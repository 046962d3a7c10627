import { writeFileSync } from 'node:fs';
import { afterAll, describe, expect, it } from 'vitest';
import { currentDailyKey, currentWeeklyKey } from './clock';
import { defaultDocument } from './document';
import {
  REMINDED_KEY,
  checkReminder,
  dueReminders,
  markReminded,
  readReminded,
  reminderEnabled,
  reminderLead,
  reminderPatch,
  writeReminded,
  type RemindedRecord,
  type ReminderState,
} from './reminders';
import { FakeStorage } from './test-helpers';
import type { Settings, StateDocument } from './types';

/** The UTC instant of a KST wall-clock time. */
function kst(y: number, mo: number, d: number, h = 0, mi = 0, s = 0, ms = 0): number {
  return Date.UTC(y, mo - 1, d, h, mi, s, ms) - 9 * 3_600_000;
}

const RAIDS = ['raid:지평 1단', 'raid:4막 노말', 'raid:3막 하드'];

type Left = 'all' | 'none' | 'weekly-tasks-only';

/**
 * One gold-earning character at 1700 with two dailies, one weekly task and its
 * three raids; `left` says what is still undone. Period keys as of `at`, unless given.
 */
function docAt(
  at: number,
  opts: { daily?: number | false; weekly?: number | false; left?: Left; keys?: [string, string] } = {},
): StateDocument {
  const base = defaultDocument();
  const done: Record<string, number> = {};
  const left = opts.left ?? 'all';
  if (left !== 'all') {
    done.chaos = 1;
    done.guardian = 1;
    for (const r of RAIDS) done[r] = 1;
    if (left === 'none') done.milestone = 1;
  }
  const settings: Settings = {
    ...base.settings,
    dailyReminder: opts.daily !== false && opts.daily !== undefined,
    dailyReminderLead: typeof opts.daily === 'number' ? opts.daily : 30,
    weeklyReminder: opts.weekly !== false && opts.weekly !== undefined,
    weeklyReminderLead: typeof opts.weekly === 'number' ? opts.weekly : 30,
  };
  return {
    ...base,
    characters: [
      {
        id: 'c1',
        name: '하나',
        server: '',
        cls: '',
        itemLevel: '1700',
        enabled: ['chaos', 'guardian', 'milestone', ...RAIDS],
        earnsGold: true,
        visible: false,
        collapsed: false,
        order: 0,
      },
    ],
    progress: { c1: done },
    settings,
    dailyKey: opts.keys?.[0] ?? currentDailyKey(at),
    weeklyKey: opts.keys?.[1] ?? currentWeeklyKey(at),
  };
}

// 2025-01-01 is a Wednesday. Leads: daily, weekly (false: switched off).
type Row = {
  label: string;
  at: number;
  daily: number | false;
  weekly: number | false;
  left?: Left;
  keys?: [string, string];
  record?: RemindedRecord;
  expect: [ReminderState, ReminderState];
};

const rows: Row[] = [
  // The daily reset on Tuesday 2025-01-07 06:00 ends the period 2025-01-06.
  { label: 'Tue 05:29:59.999, 30 min lead', at: kst(2025, 1, 7, 5, 29, 59, 999), daily: 30, weekly: 30, expect: ['not-yet', 'not-yet'] },
  { label: 'Tue 05:30 exactly, 30 min lead', at: kst(2025, 1, 7, 5, 30), daily: 30, weekly: 30, expect: ['remind', 'not-yet'] },
  { label: 'Tue 05:59:59.999', at: kst(2025, 1, 7, 5, 59, 59, 999), daily: 30, weekly: 30, expect: ['remind', 'not-yet'] },
  { label: 'Tue 06:00, the new period', at: kst(2025, 1, 7, 6), daily: 60, weekly: 60, expect: ['not-yet', 'not-yet'] },
  { label: 'Tue 05:49:59.999, 10 min lead', at: kst(2025, 1, 7, 5, 49, 59, 999), daily: 10, weekly: 60, expect: ['not-yet', 'not-yet'] },
  { label: 'Tue 05:50, 10 min lead', at: kst(2025, 1, 7, 5, 50), daily: 10, weekly: 60, expect: ['remind', 'not-yet'] },
  { label: 'Tue 05:00, 60 min lead', at: kst(2025, 1, 7, 5), daily: 60, weekly: 60, expect: ['remind', 'not-yet'] },
  { label: 'Tue 05:45, switched off', at: kst(2025, 1, 7, 5, 45), daily: false, weekly: false, expect: ['off', 'off'] },
  {
    label: 'Tue 05:45, this period reminded already',
    at: kst(2025, 1, 7, 5, 45),
    daily: 30,
    weekly: 30,
    record: { daily: '2025-01-06', weekly: '2025-01-01' },
    expect: ['reminded', 'not-yet'],
  },
  {
    label: 'Tue 05:45, only the day before reminded',
    at: kst(2025, 1, 7, 5, 45),
    daily: 30,
    weekly: 30,
    record: { daily: '2025-01-05' },
    expect: ['remind', 'not-yet'],
  },
  {
    label: 'Tue 05:45, every daily done',
    at: kst(2025, 1, 7, 5, 45),
    daily: 30,
    weekly: 30,
    left: 'none',
    expect: ['nothing-left', 'not-yet'],
  },
  {
    label: 'Tue 05:45, the document still in the period before (slept through a reset)',
    at: kst(2025, 1, 7, 5, 45),
    daily: 30,
    weekly: 30,
    keys: ['2025-01-05', '2025-01-01'],
    expect: ['period-ended', 'not-yet'],
  },
  {
    label: 'Tue 06:10 after sleeping through the reset, the document not yet rolled over',
    at: kst(2025, 1, 7, 6, 10),
    daily: 60,
    weekly: 60,
    keys: ['2025-01-06', '2025-01-01'],
    expect: ['not-yet', 'not-yet'],
  },
  // The weekly reset on Wednesday 2025-01-08 06:00 ends the week of 2025-01-01.
  { label: 'Wed 04:59:59.999, 60 min leads', at: kst(2025, 1, 8, 4, 59, 59, 999), daily: 60, weekly: 60, expect: ['not-yet', 'not-yet'] },
  { label: 'Wed 05:00, 60 min leads', at: kst(2025, 1, 8, 5), daily: 60, weekly: 60, expect: ['remind', 'remind'] },
  { label: 'Wed 05:00, weekly 60, daily 30', at: kst(2025, 1, 8, 5), daily: 30, weekly: 60, expect: ['not-yet', 'remind'] },
  { label: 'Wed 05:59:59.999', at: kst(2025, 1, 8, 5, 59, 59, 999), daily: 10, weekly: 10, expect: ['remind', 'remind'] },
  { label: 'Wed 06:00, the new week', at: kst(2025, 1, 8, 6), daily: 60, weekly: 60, expect: ['not-yet', 'not-yet'] },
  {
    label: 'Wed 05:40, the week reminded already',
    at: kst(2025, 1, 8, 5, 40),
    daily: 30,
    weekly: 30,
    record: { weekly: '2025-01-01' },
    expect: ['remind', 'reminded'],
  },
  {
    label: 'Wed 05:40, dailies and raids done, one weekly task left',
    at: kst(2025, 1, 8, 5, 40),
    daily: 30,
    weekly: 30,
    left: 'weekly-tasks-only',
    expect: ['nothing-left', 'remind'],
  },
  {
    label: 'Wed 05:40, everything done',
    at: kst(2025, 1, 8, 5, 40),
    daily: 30,
    weekly: 30,
    left: 'none',
    expect: ['nothing-left', 'nothing-left'],
  },
  {
    label: 'Wed 05:40, the document still in the week before',
    at: kst(2025, 1, 8, 5, 40),
    daily: 30,
    weekly: 30,
    keys: ['2025-01-07', '2024-12-25'],
    expect: ['period-ended', 'period-ended'],
  },
  // Around a year's end: Wednesday 2025-01-01 06:00 ends the day 2024-12-31 and the week of 2024-12-25.
  {
    label: 'Wed 2025-01-01 05:30 (UTC still the year before)',
    at: kst(2025, 1, 1, 5, 30),
    daily: 30,
    weekly: 30,
    expect: ['remind', 'remind'],
  },
  { label: 'Wed 2025-01-01 00:30, 60 min lead', at: kst(2025, 1, 1, 0, 30), daily: 60, weekly: 60, expect: ['not-yet', 'not-yet'] },
];

const outcomes: unknown[] = [];

describe('reminder before a reset', () => {
  it.each(rows)('$label', (row) => {
    const doc = docAt(row.at, { daily: row.daily, weekly: row.weekly, left: row.left, keys: row.keys });
    const record = row.record ?? {};
    const states = (['daily', 'weekly'] as const).map((kind) => checkReminder(doc, record, row.at, kind).state);
    expect(states).toEqual(row.expect);
    const due = dueReminders(doc, record, row.at);
    expect(due.map((r) => r.kind)).toEqual((['daily', 'weekly'] as const).filter((_k, i) => row.expect[i] === 'remind'));
    // Once noted, the same period is not reminded of again.
    let after = record;
    for (const r of due) after = markReminded(after, r);
    expect(dueReminders(doc, after, row.at)).toEqual([]);
    outcomes.push([row.label, states, due]);
  });

  it('names the period the reset ends, and says what is left', () => {
    const wed = kst(2025, 1, 1, 5, 30);
    expect(dueReminders(docAt(wed, { daily: 30, weekly: 60 }), {}, wed)).toEqual([
      { kind: 'daily', periodKey: '2024-12-31', title: '⏰ 일일 리셋 알림', body: '일일 리셋 30분 전 · 안 한 일일 숙제 2개' },
      {
        kind: 'weekly',
        periodKey: '2024-12-25',
        title: '⏰ 주간 리셋 알림',
        // A 60-minute lead, but the reset is 30 minutes away.
        body: '주간 리셋 30분 전 · 못번 골드 90,000 G · 안 한 주간 숙제 4개',
      },
    ]);
    const left = dueReminders(docAt(wed, { weekly: 10, left: 'weekly-tasks-only' }), {}, kst(2025, 1, 1, 5, 55));
    expect(left.map((r) => r.body)).toEqual(['주간 리셋 5분 전 · 안 한 주간 숙제 1개']);
  });

  it('counts every character, its name hidden or not, and no task it has not enabled', () => {
    const at = kst(2025, 1, 7, 5, 45);
    const doc = docAt(at, { daily: 30 });
    doc.characters.push({ ...doc.characters[0], id: 'c2', visible: true, order: 1, enabled: ['chaos', 'unknown-task'] });
    expect(dueReminders(doc, {}, at)[0].body).toBe('일일 리셋 15분 전 · 안 한 일일 숙제 3개');
  });
});

describe('the time a reminder says is left', () => {
  // A 30-minute lead throughout: the text says the time really left, in whole
  // minutes rounded up, whenever within the lead the check happens to run.
  it.each([
    ['at the start of the lead', [5, 30, 0], 30],
    ['a second into the lead', [5, 30, 1], 30],
    ['a computer woken at 05:57', [5, 57, 0], 3],
    ['half a minute before the reset', [5, 59, 30], 1],
    ['a second before the reset', [5, 59, 59], 1],
  ])('%s: %j KST says %d분', (_what, [h, m, s], minutes) => {
    const at = kst(2025, 1, 7, h, m) + s * 1000;
    const doc = docAt(at, { daily: 30 });
    expect(dueReminders(doc, {}, at)[0].body).toBe(`일일 리셋 ${minutes}분 전 · 안 한 일일 숙제 2개`);
  });
});

describe('reminder settings as stored', () => {
  it.each([
    [{ dailyReminder: true, dailyReminderLead: 10 }, true, 10],
    [{ dailyReminder: 'yes', dailyReminderLead: '10' }, false, 30],
    [{ dailyReminder: 1, dailyReminderLead: 45 }, false, 30],
    [{ dailyReminderLead: 60 }, false, 60],
    [{}, false, 30],
  ])('%j reads as on=%s, lead=%s', (stored, on, lead) => {
    const settings = { ...defaultDocument().settings, dailyReminder: undefined, dailyReminderLead: undefined, ...stored };
    expect(reminderEnabled(settings as unknown as Settings, 'daily')).toBe(on);
    expect(reminderLead(settings as unknown as Settings, 'daily')).toBe(lead);
  });

  it('patches only the fields of the kind it is given', () => {
    expect(reminderPatch('weekly', { on: true })).toEqual({ weeklyReminder: true });
    expect(reminderPatch('daily', { lead: 60 })).toEqual({ dailyReminderLead: 60 });
  });
});

describe('the side record of reminded periods', () => {
  it('survives a write and a read', () => {
    const storage = new FakeStorage();
    expect(writeReminded(storage, { daily: '2025-01-06', weekly: '2025-01-01' })).toBe(true);
    expect(readReminded(storage)).toEqual({ daily: '2025-01-06', weekly: '2025-01-01' });
  });

  it.each([
    ['not JSON', '{daily'],
    ['a list', '["2025-01-06"]'],
    ['wrong types', '{"daily": 5, "weekly": {"a": 1}}'],
    ['an inherited key', '{"__proto__": {"daily": "2025-01-06"}}'],
  ])('reads %s as nothing reminded', (_label, text) => {
    expect(readReminded(new FakeStorage({ [REMINDED_KEY]: text }))).toEqual({});
  });

  it('reads nothing and reports a refused write when the storage fails', () => {
    const storage = new FakeStorage();
    storage.failReads = true;
    storage.failWrites = true;
    expect(readReminded(storage)).toEqual({});
    expect(writeReminded(storage, { daily: 'x' })).toBe(false);
    expect(writeReminded(undefined, { daily: 'x' })).toBe(false);
  });
});

afterAll(() => {
  // Under model/reminders-zones.test.ts: what this run decided, to compare across zones.
  const out = process.env.QORVANE_REMINDER_DUMP;
  if (out) writeFileSync(out, JSON.stringify({ zoneOffset: new Date(2025, 0, 1).getTimezoneOffset(), outcomes }));
});
