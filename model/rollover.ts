// Clearing what an ended daily or weekly period left behind.
import { taskById } from './catalog';
import { currentDailyKey, currentWeeklyKey } from './clock';
import type { PeriodType, ShopSection, StateDocument } from './types';
import { isRecord, setOwn } from './util';

/** Item id -> item type over every item of every card; a later duplicate id wins. */
export function shopItemTypes(sections: readonly ShopSection[]): Map<string, PeriodType> {
  const types = new Map<string, PeriodType>();
  for (const s of sections) {
    if (!Array.isArray(s.items)) continue;
    for (const it of s.items) if (isRecord(it)) types.set(it.id, it.type);
  }
  return types;
}

/** A `shop` value that counts as a tick: anything but false, 0, null, "" (or absent). */
export function isTick(v: unknown): boolean {
  return !(v === false || v === 0 || v === null || v === '' || v === undefined);
}

/**
 * Brings a document to the current periods. Returns undefined when both keys
 * are current; otherwise a new document in which the ended periods' progress,
 * exchange ticks and (for a daily change) daily content counts are cleared,
 * stamped with the current keys. Never changes its argument.
 */
export function rollover(doc: StateDocument): StateDocument | undefined {
  const d = currentDailyKey();
  const w = currentWeeklyKey();
  if (d === doc.dailyKey && w === doc.weeklyKey) return undefined;
  const dailyEnded = d !== doc.dailyKey;
  const weeklyEnded = w !== doc.weeklyKey;
  const ended = (type: unknown) => (type === 'daily' && dailyEnded) || (type === 'weekly' && weeklyEnded);

  const progress: StateDocument['progress'] = {};
  for (const charId of Object.keys(doc.progress)) {
    const counts = doc.progress[charId];
    const kept: Record<string, number> = {};
    if (isRecord(counts)) {
      for (const taskId of Object.keys(counts)) {
        const task = taskById(taskId);
        if (task && !ended(task.type)) setOwn(kept, taskId, counts[taskId]);
      }
    }
    setOwn(progress, charId, kept);
  }

  const types = shopItemTypes(doc.shopSections);
  const shop: StateDocument['shop'] = {};
  for (const itemId of Object.keys(doc.shop)) {
    if (!isTick(doc.shop[itemId])) continue;
    if (types.has(itemId) && ended(types.get(itemId))) continue;
    setOwn(shop, itemId, true);
  }

  return {
    ...doc,
    progress,
    dailyContent: dailyEnded ? {} : { ...doc.dailyContent },
    shop,
    dailyKey: d,
    weeklyKey: w,
  };
}
