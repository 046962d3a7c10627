// Figures about the whole account computed from the document: unearned
// weekly gold with the most lucrative raids, undone dailies, completion
// totals, weekly gold of the earners and the extra gold lines.
import { bracketForLevel, raidTaskId, taskById } from './catalog';
import type {
  Character,
  CharacterProgress,
  GlobalEvent,
  ProgressMap,
  ProgressTotals,
  StateDocument,
  TaskDef,
  UnearnedGold,
  UnearnedRaid,
  WeeklyGoldSummary,
} from './types';
import { countOf, isRecord, own } from './util';

type Progress = StateDocument['progress'];

function countsFor(progress: Progress | undefined, charId: string): ProgressMap {
  const m = progress ? own(progress, charId) : undefined;
  return isRecord(m) ? (m as ProgressMap) : {};
}

function enabledOf(c: Character): string[] {
  return Array.isArray(c.enabled) ? c.enabled : [];
}

/** The catalog tasks that count for a character, in its `enabled` order. */
function countedTasks(c: Character): TaskDef[] {
  const out: TaskDef[] = [];
  for (const id of enabledOf(c)) {
    const t = taskById(id);
    if (t) out.push(t);
  }
  return out;
}

/** A task's count as shown: the stored count cut to 0..maxCount. */
function shownCount(counts: ProgressMap, task: TaskDef): number {
  return Math.min(Math.max(countOf(counts, task.id), 0), task.maxCount);
}

/** done / total as a whole percent, halves rounded up; 0 when total is 0. */
export function percent(done: number, total: number): number {
  if (!(total > 0)) return 0;
  return Math.floor((200 * done + total) / (2 * total));
}

export function computeUnearnedGold(characters: readonly Character[], progress: Progress): UnearnedGold {
  let tradeable = 0;
  let bound = 0;
  const raids: UnearnedRaid[] = [];
  for (const c of characters) {
    if (c.earnsGold !== true) continue;
    const bracket = bracketForLevel(c.itemLevel);
    if (!bracket) continue;
    const counts = countsFor(progress, c.id);
    const enabled = enabledOf(c);
    for (const r of bracket.raids) {
      const id = raidTaskId(r.name);
      if (!enabled.includes(id) || countOf(counts, id) >= 1) continue;
      tradeable += r.tradeable;
      bound += r.bound;
      const level = c.itemLevel === undefined || c.itemLevel === null ? '' : String(c.itemLevel);
      raids.push({ charName: c.name, charLevel: level === '' ? '?' : level, name: r.name, gold: r.tradeable + r.bound });
    }
  }
  // Array.prototype.sort is stable: ties stay in character, then raid order.
  const sorted = raids.slice().sort((a, b) => b.gold - a.gold);
  return { tradeable, bound, total: tradeable + bound, topRaids: sorted.slice(0, 3), raidCount: raids.length };
}

export function countUndoneDaily(characters: readonly Character[], progress: Progress): number {
  let n = 0;
  for (const c of characters) {
    const counts = countsFor(progress, c.id);
    for (const t of countedTasks(c)) if (t.type === 'daily' && countOf(counts, t.id) < t.maxCount) n += 1;
  }
  return n;
}

export function computeProgressTotals(characters: readonly Character[], progress: Progress): ProgressTotals {
  let total = 0;
  let done = 0;
  let dailyTotal = 0;
  let dailyDone = 0;
  for (const c of characters) {
    const counts = countsFor(progress, c.id);
    for (const t of countedTasks(c)) {
      if (t.type === 'daily') {
        dailyTotal += t.maxCount;
        dailyDone += shownCount(counts, t);
      } else {
        total += t.maxCount;
        done += shownCount(counts, t);
      }
    }
  }
  return {
    total,
    done,
    pct: percent(done, total),
    daily: { total: dailyTotal, done: dailyDone, pct: percent(dailyDone, dailyTotal) },
  };
}

export function computeCharacterProgress(character: Character, progress: Progress): CharacterProgress {
  const counts = countsFor(progress, character.id);
  let total = 0;
  let done = 0;
  for (const t of countedTasks(character)) {
    total += t.maxCount;
    done += shownCount(counts, t);
  }
  return { total, done, pct: percent(done, total) };
}

export function computeWeeklyGold(characters: readonly Character[]): WeeklyGoldSummary {
  let tradeable = 0;
  let bound = 0;
  let earners = 0;
  for (const c of characters) {
    if (c.earnsGold !== true) continue;
    earners += 1;
    const bracket = bracketForLevel(c.itemLevel);
    if (bracket) {
      tradeable += bracket.tradeable;
      bound += bracket.bound;
    }
  }
  return { tradeable, bound, total: tradeable + bound, earners };
}

function goldOf(v: unknown): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
}

export function globalEventBonus(events: readonly GlobalEvent[]): number {
  let sum = 0;
  if (!Array.isArray(events)) return 0;
  for (const e of events) if (isRecord(e)) sum += goldOf(e.tradeable) + goldOf(e.bound);
  return sum;
}
