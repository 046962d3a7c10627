// Small pure helpers of the homework tab and its character dialogs.
import {
  bracketLevels,
  categoryOrder,
  raidTaskIdsForLevel,
  taskById,
  taskCatalog,
  type Character,
  type TaskCategory,
  type TaskDef,
} from '../model';

/** A number field's text as a gold amount: empty or unreadable input is 0. */
export function amountFromInput(text: string): number {
  const t = text.trim();
  if (t === '') return 0;
  const n = Number(t);
  return Number.isFinite(n) ? n : 0;
}

/** A stored amount for display: anything that is not a finite number counts as 0. */
export function storedAmount(v: unknown): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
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

/**
 * A character's enabled tasks as catalog entries, unknown ids skipped, grouped by
 * category order with the enabled order kept inside each group.
 */
export function cardTaskGroups(enabled: readonly string[] | undefined): { category: TaskCategory; tasks: TaskDef[] }[] {
  const tasks: TaskDef[] = [];
  for (const id of Array.isArray(enabled) ? enabled : []) {
    const t = typeof id === 'string' ? taskById(id) : undefined;
    if (t) tasks.push(t);
  }
  return categoryOrder
    .map((category) => ({ category, tasks: tasks.filter((t) => t.category === category) }))
    .filter((g) => g.tasks.length > 0);
}

/** The stored count of a task, cut to its maximum; anything unreadable counts as 0. */
export function shownCount(counts: Record<string, unknown> | undefined, task: TaskDef): number {
  const raw = counts ? counts[task.id] : undefined;
  const n = typeof raw === 'number' && Number.isFinite(raw) && raw > 0 ? raw : 0;
  return Math.min(n, task.maxCount);
}

/** The item level as text; stored documents may carry a number or nothing. */
export function levelText(c: Pick<Character, 'itemLevel'>): string {
  const v = c.itemLevel as unknown;
  if (typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  return '';
}

/** The name shown for a character: its name, or while hidden its level, or "비공개". */
export function shownName(c: Pick<Character, 'name' | 'visible' | 'itemLevel'>): string {
  if (c.visible !== false) return typeof c.name === 'string' ? c.name : String(c.name ?? '');
  return levelText(c) || '비공개';
}

/** The card grid's column count: a whole number from 1 to 10, else 3. */
export function columnCount(charsPerRow: unknown): number {
  return typeof charsPerRow === 'number' && Number.isInteger(charsPerRow) && charsPerRow >= 1 && charsPerRow <= 10
    ? charsPerRow
    : 3;
}

/** The add dialog's result: levels with a count above 0, in gold-table order. */
export function addRequests(counts: Record<number, number>): { level: number; count: number }[] {
  return bracketLevels.filter((l) => (counts[l] ?? 0) > 0).map((level) => ({ level, count: counts[level] }));
}
