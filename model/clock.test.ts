import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { writeFileSync } from 'node:fs';
import {
  currentDailyKey,
  currentWeeklyKey,
  dateKey,
  formatRemaining,
  gameDate,
  isWeekend,
  kstNow,
  msUntilDailyReset,
  msUntilWeeklyReset,
} from './clock';

/** The UTC instant of a KST wall-clock time. */
function kst(y: number, mo: number, d: number, h = 0, mi = 0, s = 0, ms = 0): number {
  return Date.UTC(y, mo - 1, d, h, mi, s, ms) - 9 * 3_600_000;
}

const MIN = 60_000;
const HOUR = 60 * MIN;
const DAY = 24 * HOUR;

// KST wall clock -> game date, daily key, weekly key, weekend, ms to daily and weekly reset.
// 2025-01-01 is a Wednesday.
const cases: Array<[string, number, string, string, boolean, number, number]> = [
  ['Wed 05:59', kst(2025, 1, 1, 5, 59), '2024-12-31', '2024-12-25', false, MIN, MIN],
  ['Wed 05:59:59.999', kst(2025, 1, 1, 5, 59, 59, 999), '2024-12-31', '2024-12-25', false, 1, 1],
  ['Wed 06:00', kst(2025, 1, 1, 6), '2025-01-01', '2025-01-01', false, DAY, 7 * DAY],
  ['Tue 23:00', kst(2024, 12, 31, 23), '2024-12-31', '2024-12-25', false, 7 * HOUR, 7 * HOUR],
  ['Thu 06:00', kst(2025, 1, 2, 6), '2025-01-02', '2025-01-01', false, DAY, 6 * DAY],
  ['Sat 03:00', kst(2025, 1, 4, 3), '2025-01-03', '2025-01-01', false, 3 * HOUR, 4 * DAY + 3 * HOUR],
  ['Sat 06:00', kst(2025, 1, 4, 6), '2025-01-04', '2025-01-01', true, DAY, 4 * DAY],
  ['Sun 06:00', kst(2025, 1, 5, 6), '2025-01-05', '2025-01-01', true, DAY, 3 * DAY],
  ['Mon 05:00', kst(2025, 1, 6, 5), '2025-01-05', '2025-01-01', true, HOUR, 2 * DAY + HOUR],
  ['Mon 06:00', kst(2025, 1, 6, 6), '2025-01-06', '2025-01-01', false, DAY, 2 * DAY],
  ['Tue 05:59 before a reset', kst(2025, 1, 7, 5, 59), '2025-01-06', '2025-01-01', false, MIN, DAY + MIN],
  ['Wed 00:30 (UTC still Tuesday)', kst(2025, 1, 8, 0, 30), '2025-01-07', '2025-01-01', false, 5.5 * HOUR, 5.5 * HOUR],
  ['leap day Thu 12:00', kst(2024, 2, 29, 12), '2024-02-29', '2024-02-28', false, 18 * HOUR, 5 * DAY + 18 * HOUR],
  ['Fri 01:00 after leap day', kst(2024, 3, 1, 1), '2024-02-29', '2024-02-28', false, 5 * HOUR, 5 * DAY + 5 * HOUR],
  ['year 2000 Sat 06:00', kst(2000, 1, 1, 6), '2000-01-01', '1999-12-29', true, DAY, 4 * DAY],
];

describe('reset clock', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each(cases)('%s KST', (_label, instant, daily, weekly, weekend, toDaily, toWeekly) => {
    vi.setSystemTime(instant);
    expect(dateKey(gameDate())).toBe(daily);
    expect(currentDailyKey()).toBe(daily);
    expect(currentWeeklyKey()).toBe(weekly);
    expect(isWeekend()).toBe(weekend);
    expect(msUntilDailyReset()).toBe(toDaily);
    expect(msUntilWeeklyReset()).toBe(toWeekly);
  });

  it('reads the clock at every call', () => {
    vi.setSystemTime(kst(2025, 1, 1, 5, 59));
    expect(currentDailyKey()).toBe('2024-12-31');
    vi.advanceTimersByTime(MIN);
    expect(currentDailyKey()).toBe('2025-01-01');
    expect(currentWeeklyKey()).toBe('2025-01-01');
  });

  it('keeps every reset countdown within its bounds around the week', () => {
    for (let t = kst(2025, 1, 1, 0); t < kst(2025, 1, 9, 0); t += 17 * MIN + 13_001) {
      vi.setSystemTime(t);
      const d = msUntilDailyReset();
      const w = msUntilWeeklyReset();
      expect(d > 0 && d <= DAY).toBe(true);
      expect(w > 0 && w <= 7 * DAY).toBe(true);
      expect(w >= d).toBe(true);
      // The next weekly reset is a Wednesday 06:00 KST.
      const at = new Date(t + w + 9 * HOUR);
      expect([at.getUTCDay(), at.getUTCHours(), at.getUTCMinutes()]).toEqual([3, 6, 0]);
    }
  });

  it('gives the KST wall clock in the UTC fields', () => {
    vi.setSystemTime(kst(2025, 3, 9, 23, 45));
    const now = kstNow();
    expect([now.getUTCFullYear(), now.getUTCMonth() + 1, now.getUTCDate(), now.getUTCHours(), now.getUTCMinutes()]).toEqual([
      2025, 3, 9, 23, 45,
    ]);
  });

  it('writes four-digit years and two-digit months and days', () => {
    expect(dateKey(new Date(Date.UTC(2025, 0, 5)))).toBe('2025-01-05');
    const early = new Date(Date.UTC(2000, 11, 31));
    early.setUTCFullYear(987);
    expect(dateKey(early)).toBe('0987-12-31');
  });
});

describe('formatRemaining', () => {
  it.each([
    [0, '0시간 0분'],
    [59_999, '0시간 0분'],
    [-1, '0시간 0분'],
    [-5 * DAY, '0시간 0분'],
    [60_000, '0시간 1분'],
    [7 * HOUR, '7시간 0분'],
    [90_000_000, '1일 1시간 0분'],
    [DAY, '1일 0시간 0분'],
    [7 * DAY, '7일 0시간 0분'],
    [DAY - 1, '23시간 59분'],
    [2 * DAY + 3 * HOUR + 4 * MIN + 59_999, '2일 3시간 4분'],
    [Number.NaN, '0시간 0분'],
  ])('formatRemaining(%d) is %j', (ms, text) => {
    expect(formatRemaining(ms)).toBe(text);
  });
});

// Run under several TZ values by clock-zones.test.ts: when asked, write what
// the clock says for a spread of instants so the runs can be compared.
const dumpPath = process.env.QORVANE_CLOCK_DUMP;
if (dumpPath) {
  describe('zone dump', () => {
    afterEach(() => {
      vi.useRealTimers();
    });
    it('writes the clock readings for a spread of instants', () => {
      vi.useFakeTimers();
      const rows: unknown[] = [];
      for (let t = kst(2024, 12, 28, 0); t < kst(2025, 1, 9, 0); t += 97 * MIN) {
        vi.setSystemTime(t);
        rows.push([t, currentDailyKey(), currentWeeklyKey(), isWeekend(), msUntilDailyReset(), msUntilWeeklyReset()]);
      }
      const zoneOffsets = [Date.UTC(2025, 0, 1), Date.UTC(2025, 6, 1)].map((t) => new Date(t).getTimezoneOffset());
      writeFileSync(dumpPath, JSON.stringify({ zoneOffsets, rows }));
      expect(rows.length).toBeGreaterThan(100);
    });
  });
}
