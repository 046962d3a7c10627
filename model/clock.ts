// The game's reset clock. Daily content resets at 06:00 KST, weekly content
// on Wednesday at 06:00 KST. KST is a fixed +540 minutes from UTC, so every
// result depends on the current instant only, never on the machine's zone:
// the dates handled here carry KST wall-clock fields in their UTC fields and
// are read with getUTC* only.

const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;
const DAY_MS = 24 * HOUR_MS;
/** Korea Standard Time: UTC + 540 minutes, no daylight saving. */
export const KST_OFFSET_MS = 540 * MINUTE_MS;
/** The game day starts at this KST hour. */
const RESET_HOUR = 6;
/** Wednesday, with Sunday 0. */
const WEEKLY_RESET_DAY = 3;

/** The KST wall clock now (or at the instant `now`), its calendar fields in the UTC fields. */
export function kstNow(now: number = Date.now()): Date {
  return new Date(now + KST_OFFSET_MS);
}

/** The KST calendar date of a KST wall clock, or the day before before 06:00. */
function gameDateOf(kst: Date): Date {
  const y = kst.getUTCFullYear();
  const m = kst.getUTCMonth();
  const d = kst.getUTCDate();
  return new Date(Date.UTC(y, m, kst.getUTCHours() < RESET_HOUR ? d - 1 : d));
}

/** The game date now (UTC midnight of that date); a game day runs 06:00 to 06:00 KST. */
export function gameDate(now: number = Date.now()): Date {
  return gameDateOf(kstNow(now));
}

/** "YYYY-MM-DD" from the UTC calendar fields of a date. */
export function dateKey(date: Date): string {
  const y = String(date.getUTCFullYear()).padStart(4, '0');
  const m = String(date.getUTCMonth() + 1).padStart(2, '0');
  const d = String(date.getUTCDate()).padStart(2, '0');
  return `${y}-${m}-${d}`;
}

/** The daily period key: the game date. */
export function currentDailyKey(now: number = Date.now()): string {
  return dateKey(gameDate(now));
}

/** The weekly period key: the game date of the Wednesday that began the game week. */
export function currentWeeklyKey(now: number = Date.now()): string {
  const g = gameDate(now);
  const back = (g.getUTCDay() - WEEKLY_RESET_DAY + 7) % 7;
  return dateKey(new Date(g.getTime() - back * DAY_MS));
}

/** True when the game date is a Saturday or Sunday. */
export function isWeekend(): boolean {
  const w = gameDate().getUTCDay();
  return w === 6 || w === 0;
}

/** Milliseconds until the next daily reset: in (0, 86,400,000]. */
export function msUntilDailyReset(now: number = Date.now()): number {
  const kst = kstNow(now);
  const y = kst.getUTCFullYear();
  const m = kst.getUTCMonth();
  const d = kst.getUTCDate();
  const target = Date.UTC(y, m, kst.getUTCHours() >= RESET_HOUR ? d + 1 : d, RESET_HOUR);
  return target - kst.getTime();
}

/** Milliseconds until the next weekly reset: in (0, 604,800,000]. */
export function msUntilWeeklyReset(now: number = Date.now()): number {
  const kst = kstNow(now);
  let days = (WEEKLY_RESET_DAY - kst.getUTCDay() + 7) % 7;
  if (days === 0 && kst.getUTCHours() >= RESET_HOUR) days = 7;
  const target = Date.UTC(kst.getUTCFullYear(), kst.getUTCMonth(), kst.getUTCDate() + days, RESET_HOUR);
  return target - kst.getTime();
}

/** "1일 2시간 3분" / "7시간 0분": whole minutes, seconds dropped, negatives as 0. */
export function formatRemaining(ms: number): string {
  const safe = Number.isFinite(ms) && ms > 0 ? ms : 0;
  const minutes = Math.floor(safe / MINUTE_MS);
  const days = Math.floor(minutes / 1440);
  const hours = Math.floor((minutes % 1440) / 60);
  const mins = minutes % 60;
  return days > 0 ? `${days}일 ${hours}시간 ${mins}분` : `${hours}시간 ${mins}분`;
}
