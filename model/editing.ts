// The rules of editing characters and gold amounts: the level an edit starts
// from, the raid tasks that follow a change of level, the bulk choice of tasks by
// category, the add dialog's requests, and a typed gold amount.
import { bracketLevels, categoryOrder, raidTaskIdsForLevel, taskCatalog } from './catalog';
import type { TaskCategory, TaskDef } from './types';
import { finiteOr } from './util';

/** A number field's text as a gold amount: empty or unreadable input is 0. */
export function amountFromInput(text: string): number {
  const t = text.trim();
  return t === '' ? 0 : finiteOr(Number(t));
}

const DECIMAL = /^[+-]?(\d+(\.\d*)?|\.\d+)$/;

/**
 * The level the edit dialog starts with: the whole item level read as one decimal
 * number (blanks at both ends allowed). An empty or unreadable level, or 0, starts
 * at the lowest gold-table level.
 */
export function initialLevel(itemLevel: unknown): number {
  const text = typeof itemLevel === 'number' ? String(itemLevel) : typeof itemLevel === 'string' ? itemLevel.trim() : '';
  if (DECIMAL.test(text)) {
    const n = Number(text);
    if (Number.isFinite(n) && n !== 0) return n;
  }
  return bracketLevels[0];
}

/**
 * The chosen tasks after a change of level from `from` to `to`: the raid tasks of
 * the old bracket go, the other tasks keep their order, and the raid tasks of the
 * new bracket that are not already there follow in bracket order.
 */
export function swapRaidTasks(chosen: readonly string[], from: number, to: number): string[] {
  const oldRaids = new Set(raidTaskIdsForLevel(from));
  const kept = chosen.filter((id) => !oldRaids.has(id));
  const have = new Set(kept);
  return [...kept, ...raidTaskIdsForLevel(to).filter((id) => !have.has(id))];
}

/** Removes `id` from the list when present, else appends it. */
export function toggleInList(list: readonly string[], id: string): string[] {
  return list.includes(id) ? list.filter((x) => x !== id) : [...list, id];
}

/** The catalog's tasks grouped by category, in category order, each group in catalog order. */
export function catalogByCategory(): { category: TaskCategory; tasks: TaskDef[] }[] {
  return categoryOrder.map((category) => ({ category, tasks: taskCatalog.filter((t) => t.category === category) }));
}

/**
 * A click on a category button in bulk mode: when every task of the category is
 * chosen they all leave the list; otherwise the missing ones join in catalog order.
 */
export function toggleCategory(bulk: readonly string[], categoryIds: readonly string[]): string[] {
  const all = categoryIds.length > 0 && categoryIds.every((id) => bulk.includes(id));
  if (all) {
    const drop = new Set(categoryIds);
    return bulk.filter((id) => !drop.has(id));
  }
  return [...bulk, ...categoryIds.filter((id) => !bulk.includes(id))];
}

/** The add dialog's result: levels with a count above 0, in gold-table order. */
export function addRequests(counts: Record<number, number>): { level: number; count: number }[] {
  return bracketLevels.filter((l) => (counts[l] ?? 0) > 0).map((level) => ({ level, count: counts[level] }));
}
