// Figures about the whole account computed from the document: unearned
// weekly gold with the most lucrative raids, undone dailies, completion
// totals, weekly gold of the earners and the extra gold lines.
import { bracketForLevel, raidTaskId } from './catalog';
import type {
  Character,
  CharacterProgress,
  GlobalEvent,
  ProgressTotals,
  ShopSection,
  StateDocument,
  UndoneCharacter,
  UndoneSection,
  UndoneTask,
  UnearnedGold,
  UnearnedRaid,
  WeeklyGoldSummary,
} from './types';
import { enabledOf, enabledTasks, isTicked, itemShown, levelText, progressFor, sectionItems, sectionShown, shownCount } from './reading';
import { countOf, finiteOr, isRecord, textOf } from './util';

type Progress = StateDocument['progress'];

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
    const counts = progressFor(progress, c.id);
    const enabled = enabledOf(c);
    for (const r of bracket.raids) {
      const id = raidTaskId(r.name);
      if (!enabled.includes(id) || countOf(counts, id) >= 1) continue;
      tradeable += r.tradeable;
      bound += r.bound;
      raids.push({ charName: textOf(c.name), charLevel: levelText(c) || '?', name: r.name, gold: r.tradeable + r.bound });
    }
  }
  // Array.prototype.sort is stable: ties stay in character, then raid order.
  const sorted = raids.slice().sort((a, b) => b.gold - a.gold);
  return { tradeable, bound, total: tradeable + bound, topRaids: sorted.slice(0, 3), raidCount: raids.length };
}

export function countUndoneDaily(characters: readonly Character[], progress: Progress): number {
  let n = 0;
  for (const c of characters) {
    const counts = progressFor(progress, c.id);
    for (const t of enabledTasks(c.enabled)) if (t.type === 'daily' && countOf(counts, t.id) < t.maxCount) n += 1;
  }
  return n;
}

export function computeProgressTotals(characters: readonly Character[], progress: Progress): ProgressTotals {
  let total = 0;
  let done = 0;
  let dailyTotal = 0;
  let dailyDone = 0;
  for (const c of characters) {
    const counts = progressFor(progress, c.id);
    for (const t of enabledTasks(c.enabled)) {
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
  const counts = progressFor(progress, character.id);
  let total = 0;
  let done = 0;
  for (const t of enabledTasks(character.enabled)) {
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

export function globalEventBonus(events: readonly GlobalEvent[]): number {
  let sum = 0;
  if (!Array.isArray(events)) return 0;
  for (const e of events) if (isRecord(e)) sum += finiteOr(e.tradeable) + finiteOr(e.bound);
  return sum;
}

/**
 * Per character, in the given order, its enabled tasks (in `enabled` order, ids
 * the catalog lacks skipped) whose shown count is below `maxCount`, each with that
 * count. Every character counts, earning gold or not; those with nothing left are
 * left out.
 */
export function undoneHomework(characters: readonly Character[], progress: Progress): UndoneCharacter[] {
  const out: UndoneCharacter[] = [];
  for (const character of characters) {
    const counts = progressFor(progress, character.id);
    const tasks: UndoneTask[] = [];
    for (const task of enabledTasks(character.enabled)) {
      const count = shownCount(counts, task);
      if (count < task.maxCount) tasks.push({ task, count });
    }
    if (tasks.length > 0) out.push({ character, tasks });
  }
  return out;
}

/** Per visible section in stored order, its visible entries without a tick; sections with none are left out. */
export function undoneExchanges(sections: readonly ShopSection[], shop: Record<string, unknown>): UndoneSection[] {
  const out: UndoneSection[] = [];
  for (const section of Array.isArray(sections) ? sections : []) {
    if (!sectionShown(section)) continue;
    const items = sectionItems(section).filter((it) => itemShown(it) && !isTicked(shop, it.id));
    if (items.length > 0) out.push({ section, items });
  }
  return out;
}
