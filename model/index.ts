// Public face of the homework model: the views import everything from here.
export type * from './types';
export {
  bracketForLevel,
  bracketLevels,
  categoryOrder,
  dailyContentMax,
  dailyContents,
  defaultOnTaskIds,
  defaultShopSections,
  formatGold,
  goldTable,
  parseItemLevel,
  raidTaskId,
  raidTaskIdsForLevel,
  stripGoldSuffix,
  taskById,
  taskCatalog,
  uniqueRaidNames,
} from './catalog';
export {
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
export {
  STORAGE_KEY,
  backupFileName,
  defaultDocument,
  defaultOverlayConfig,
  defaultSettings,
  readDocument,
  saveDocument,
} from './document';
export { rollover } from './rollover';
export { HomeworkStore, memoryStorage } from './store';
export { sortedByOrder } from './operations';
export {
  computeCharacterProgress,
  computeProgressTotals,
  computeUnearnedGold,
  computeWeeklyGold,
  countUndoneDaily,
  globalEventBonus,
} from './aggregates';
export { hexToRgba } from './color';
