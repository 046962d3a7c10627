// Fixed reference data: weekly raid gold per item-level bracket, the task
// catalog, the account-wide daily contents and the default exchange cards,
// with the small pure helpers over them.
import type { BracketGold, DailyContentDef, GoldBracket, RaidReward, ShopItem, ShopSection, TaskCategory, TaskDef } from './types';

const raid = (name: string, tradeable: number, bound: number): RaidReward => ({ name, tradeable, bound });

const R = {
  prologueHard: raid('서막 하드', 3600, 3600),
  behemoth: raid('베히모스', 3600, 3600),
  kamenHard: raid('카멘 하드', 0, 8000),
  act1Normal: raid('1막 노말', 5750, 5750),
  act2Normal: raid('2막 노말', 8250, 8250),
  act3Normal: raid('3막 노말', 10500, 10500),
  act1Hard: raid('1막 하드', 9000, 9000),
  act2Hard: raid('2막 하드', 11500, 11500),
  horizon1: raid('지평 1단', 0, 30000),
  act4Normal: raid('4막 노말', 16500, 16500),
  act3Hard: raid('3막 하드', 13500, 13500),
  sercaNormal: raid('세르카 노말', 17500, 17500),
  finaleNormal: raid('종막 노말', 20000, 20000),
  horizon2: raid('지평 2단', 0, 40000),
  act4Hard: raid('4막 하드', 42000, 0),
  sercaHard: raid('세르카 하드', 44000, 0),
  finaleHard: raid('종막 하드', 52000, 0),
  sercaNightmare: raid('세르카 나메', 54000, 0),
  horizon3: raid('지평 3단', 0, 50000),
} as const;

function freezeBracket(level: number, raids: RaidReward[]): GoldBracket {
  return Object.freeze({ level, raids: Object.freeze(raids.map((r) => Object.freeze({ ...r }))) as RaidReward[] });
}

/** Eleven brackets in ascending level; there is no 1650 bracket. */
export const goldTable: readonly GoldBracket[] = Object.freeze([
  freezeBracket(1640, [R.prologueHard, R.behemoth, R.kamenHard]),
  freezeBracket(1660, [R.act1Normal, R.prologueHard, R.behemoth]),
  freezeBracket(1670, [R.act2Normal, R.act1Normal, R.prologueHard]),
  freezeBracket(1680, [R.act3Normal, R.act2Normal, R.act1Hard]),
  freezeBracket(1690, [R.act3Normal, R.act2Hard, R.act1Hard]),
  freezeBracket(1700, [R.horizon1, R.act4Normal, R.act3Hard]),
  freezeBracket(1710, [R.sercaNormal, R.finaleNormal, R.act4Normal]),
  freezeBracket(1720, [R.horizon2, R.act4Hard, R.finaleNormal]),
  freezeBracket(1730, [R.sercaHard, R.finaleHard, R.act4Hard]),
  freezeBracket(1740, [R.sercaNightmare, R.finaleHard, R.act4Hard]),
  freezeBracket(1750, [R.horizon3, R.sercaNightmare, R.finaleHard]),
]);

/** The bracket levels in table order (level choices of the character dialogs). */
export const bracketLevels: readonly number[] = Object.freeze(goldTable.map((b) => b.level));

/** Every raid name of the gold table once, in order of first appearance. */
export const uniqueRaidNames: readonly string[] = Object.freeze(Array.from(new Set(goldTable.flatMap((b) => b.raids.map((r) => r.name)))));

/** Task id of a raid: "raid:" followed by the raid name exactly. */
export function raidTaskId(raidName: string): string {
  return `raid:${raidName}`;
}

const fixedTasks: TaskDef[] = [
  { id: 'chaos', name: '혼돈의 균열', type: 'daily', category: '일일', maxCount: 1, defaultOn: true },
  { id: 'guardian', name: '가디언 토벌', type: 'daily', category: '일일', maxCount: 1, defaultOn: true },
  { id: 'abyss-dungeon', name: '어비스 던전', type: 'weekly', category: '주간', maxCount: 14 },
  { id: 'milestone', name: '이정표 미션', type: 'weekly', category: '주간', maxCount: 1, defaultOn: true },
  { id: 'paradise', name: '낙원 (천상)', type: 'weekly', category: '주간', maxCount: 5 },
  { id: 'hourglass', name: '할의 모래시계', type: 'weekly', category: '주간', maxCount: 1 },
  { id: 'abyss-raid', name: '어비스 레이드 (아르고스)', type: 'weekly', category: '주간', maxCount: 1 },
  { id: 'epic-raid', name: '에픽 레이드 (베히모스)', type: 'weekly', category: '주간', maxCount: 1 },
  { id: 'shadow-raid', name: '그림자 레이드 (코르부스 툴 라크)', type: 'weekly', category: '주간', maxCount: 1 },
  { id: 'valtan', name: '발탄', type: 'weekly', category: '군단장 레이드', maxCount: 1 },
  { id: 'biackiss', name: '비아키스', type: 'weekly', category: '군단장 레이드', maxCount: 1 },
  { id: 'kouku', name: '쿠크세이튼', type: 'weekly', category: '군단장 레이드', maxCount: 1 },
  { id: 'abrelshud', name: '아브렐슈드', type: 'weekly', category: '군단장 레이드', maxCount: 1 },
  { id: 'illiakan', name: '일리아칸', type: 'weekly', category: '군단장 레이드', maxCount: 1 },
  { id: 'kamen', name: '카멘', type: 'weekly', category: '군단장 레이드', maxCount: 1 },
];

/** The 15 fixed tasks followed by one weekly task per distinct raid: 34 in all. */
export const taskCatalog: readonly TaskDef[] = Object.freeze(
  [
    ...fixedTasks,
    ...uniqueRaidNames.map((name): TaskDef => ({ id: raidTaskId(name), name, type: 'weekly', category: '주간 레이드', maxCount: 1 })),
  ].map((t) => Object.freeze(t)),
);

const tasksById: ReadonlyMap<string, TaskDef> = new Map(taskCatalog.map((t) => [t.id, t]));

/** The catalog task with this id, or undefined. */
export function taskById(id: string): TaskDef | undefined {
  return typeof id === 'string' ? tasksById.get(id) : undefined;
}

export const defaultOnTaskIds: readonly string[] = Object.freeze(taskCatalog.filter((t) => t.defaultOn).map((t) => t.id));

/** Display order of the task groups. */
export const categoryOrder: readonly TaskCategory[] = Object.freeze(['일일', '주간', '주간 레이드', '군단장 레이드'] as TaskCategory[]);

/** Account-wide daily contents, in display order. */
export const dailyContents: readonly DailyContentDef[] = Object.freeze([
  Object.freeze({ id: 'adventure-island', name: '모험섬', weekendMax: 2 }),
  Object.freeze({ id: 'chaos-gate', name: '카게' }),
  Object.freeze({ id: 'field-boss', name: '필보' }),
  Object.freeze({ id: 'primordial-island', name: '태초' }),
]);

/** Completions of a daily content that count today. */
export function dailyContentMax(def: DailyContentDef, weekend: boolean): number {
  return weekend && def.weekendMax !== undefined ? def.weekendMax : 1;
}

const LEVEL_PREFIX = /^(\d+(?:\.\d*)?|\.\d+)/;

/**
 * Reads an item level from free text: every character but digits and "." is
 * dropped, then the longest leading decimal number is taken ("1,700" -> 1700,
 * "17.00.5" -> 17). Undefined when nothing can be read.
 */
export function parseItemLevel(text: string | null | undefined): number | undefined {
  if (typeof text !== 'string' || text === '') return undefined;
  const cleaned = text.replace(/[^0-9.]/g, '');
  const m = LEVEL_PREFIX.exec(cleaned);
  if (!m) return undefined;
  const n = Number(m[1]);
  return Number.isFinite(n) ? n : undefined;
}

/** The bracket of an item level (number or text), or undefined below 1640. */
export function bracketForLevel(level: unknown): BracketGold | undefined {
  let n: number | undefined;
  if (typeof level === 'number') n = level;
  else if (typeof level === 'string') n = parseItemLevel(level);
  if (n === undefined || Number.isNaN(n)) return undefined;
  let found: GoldBracket | undefined;
  for (const b of goldTable) {
    if (b.level <= n) found = b;
    else break;
  }
  if (!found) return undefined;
  let tradeable = 0;
  let bound = 0;
  for (const r of found.raids) {
    tradeable += r.tradeable;
    bound += r.bound;
  }
  return { level: found.level, raids: found.raids, tradeable, bound, total: tradeable + bound };
}

/** Task ids of the three raids of a level's bracket, or [] without a bracket. */
export function raidTaskIdsForLevel(level: unknown): string[] {
  const b = bracketForLevel(level);
  return b ? b.raids.map((r) => raidTaskId(r.name)) : [];
}

const goldFormat = new Intl.NumberFormat('ko-KR');

/** A gold amount in the "ko-KR" number format ("156,000", "1,234.5"); no unit. */
export function formatGold(n: number): string {
  return goldFormat.format(n === 0 ? 0 : n);
}

/** Drops one trailing capital "G" with the white space around it ("900 G" -> "900"). */
export function stripGoldSuffix(value: string): string {
  return value.replace(/\s*G\s*$/, '');
}

// ---------------------------------------------------------------------------
// Default exchange cards

type ItemRow = [id: string, name: string, value: string | undefined, type: 'daily' | 'weekly'];
interface SectionRow {
  id: string;
  title: string;
  note?: string;
  items: ItemRow[];
}

const W = 'weekly' as const;

const defaultSectionRows: readonly SectionRow[] = [
  {
    id: 'estate',
    title: '영지 교환',
    items: [
      ['estate-coin', '[일간] 대양의 주화 ×300', '900 G', 'daily'],
      ['estate-card', '[일간] 전설~고급 카드 팩 IV ×3', '10,560 G', 'daily'],
      ['estate-spice', '[일간] 향긋한 조미료(만찬 재료) ×15', '14,550 G', 'daily'],
      ['estate-box', '[주간] 영지 활동 지원 상자 ×3', '무료', W],
      ['estate-pet-rare', '펫 쿠키: 전설~희귀 카드 팩 IV', '13,000 G', W],
      ['estate-pet-adv', '펫 쿠키: 전설~고급 카드 팩 IV', '21,000 G', W],
    ],
  },
  {
    id: 'single-medal',
    title: '싱글 모드 클리어 메달 교환',
    note: '재련 재료는 1640+ 기준',
    items: [
      ['sm-refine1', '정제 파강 2000', '300', W],
      ['sm-refine2', '정제 수강 6000', '300', W],
      ['sm-unpa1', '운파 2000', '500', W],
      ['sm-unsu', '운수 6000', '1,500', W],
      ['sm-chanran', '찬란 100', '300', W],
      ['sm-unmyeong', '운명 100', '500', W],
      ['sm-myeongpa', '명파 150,000', '2,000', W],
      ['sm-unpa2', '운파 20,000', '100', W],
      ['sm-top', '최상급 100', '300', W],
      ['sm-abidos', '아비도스 100', '500', W],
      ['sm-relic', '물물: 4T 유물 (20×60)', '1,200', W],
      ['sm-ancient', '물물: 4T 고대 (20×80)', '1,600', W],
      ['sm-stone', '물물: 미확인 위대한 비상의 돌 ×20', '600', W],
      ['sm-brace1', '물물: 고귀한 구원자의 팔찌(유물) ×5', '200', W],
      ['sm-brace2', '물물: 찬란한 구원자의 팔찌(고대) ×5', '400', W],
      ['sm-u1', '고유: 담금질-알키오네의 눈 ×10', '140', W],
      ['sm-u2', '고유: 베히모스의 비늘 ×40', '140', W],
      ['sm-u3', '고유: 업화의 쐐기돌 ×20', '200', W],
      ['sm-u4', '고유: 카르마의 잔영 ×30', '240', W],
      ['sm-u5', '고유: 담금질-우레의 뇌옥 ×20', '300', W],
    ],
  },
  {
    id: 'event',
    title: '이벤트 상점',
    items: [['event-shop', '이벤트 상점 골드 교환 확인', undefined, W]],
  },
  {
    id: 'guild',
    title: '길드 혈석',
    note: '모두 교환 기준',
    items: [
      ['guild-exp', '모든 경험치 물약', '3,200 G', W],
      ['guild-silling', '모든 실링', '2,220 G', W],
      ['guild-ticket', '모든 입장권 (1640 이상 + 연구 6)', '17,880 G', W],
      ['guild-sun', '3티어 태양의 보조재 상자', '930 G', W],
      ['guild-breath', '4티어 숨결 상자 (1640 이상 + 연구 6)', '4,380 G', W],
    ],
  },
  {
    id: 'raid-mat',
    title: '레이드 재료 교환',
    note: '카제로스 레이드 교환 · 쇠락: 1585~1620 적용 레벨 (야금술: 무기 / 재봉술: 방어구)',
    items: [
      ['rm-1', '야금술: 쇠락 [13-15] ×1', '아그리스의 비늘 8 / 알키오네의 눈 4', W],
      ['rm-2', '재봉술: 쇠락 [13-15] ×5', '아그리스의 비늘 10 / 알키오네의 눈 5', W],
      ['rm-3', '야금술: 쇠락 [16-19] ×1', '알키오네의 눈 8', W],
      ['rm-4', '재봉술: 쇠락 [16-19] ×5', '알키오네의 눈 2', W],
      ['rm-5', '유물 등급 장신구 선택 상자 ×5', '업화의 쐐기돌 25', W],
      ['rm-6', '고대 등급 장신구 선택 상자 ×5', '업화의 쐐기돌 50', W],
    ],
  },
  {
    id: 'voyage',
    title: '향해 교환',
    note: '텀벙게 출현: 파푸니카 10~25/40~55분 · 볼다이크 0~15/30~45분 · 쿠르잔 0~15/30~45분 · 림레이크 0~15/30~45분',
    items: [
      ['vy-guild', '홍차와 천칭 길드선: 모든 경험치 물약', '17,600 (해적 주화)', W],
      ['vy-harpoon', '쿠르잔 향해 작살: 오래된 빈 병 ×10', '40,000 (해적 주화)', W],
      ['vy-gem1', '텀벙게: 파푸니카 3T 1레벨 보석 상자 ×20', '660 (대양의 주화)', W],
      ['vy-gem2', '텀벙게: 볼다이크 3T 1레벨 보석 상자 ×20', '660 (대양의 주화)', W],
      ['vy-gem3', '텀벙게: 쿠르잔 3T 1레벨 보석 상자 ×20', '660 (대양의 주화)', W],
      ['vy-gem4', '텀벙게: 림레이크 4T 1레벨 보석 상자 ×10', '500 (대양의 주화)', W],
    ],
  },
  {
    id: 'gem-box',
    title: '젬 랜덤 상자',
    note: '+1720 이상 제작 가능',
    items: [['gem-craft', '4T 파괴석 7,000 + 수호석 21,000 + 돌파석 500', '젬 랜덤 상자 ×10', W]],
  },
];

/** A fresh copy of the seven default exchange cards, all visible and unfolded. */
export function defaultShopSections(): ShopSection[] {
  return defaultSectionRows.map((s): ShopSection => ({
    id: s.id,
    title: s.title,
    ...(s.note !== undefined ? { note: s.note } : {}),
    visible: true,
    items: s.items.map(([id, name, value, type]): ShopItem => ({
      id,
      name,
      ...(value !== undefined ? { value } : {}),
      type,
      visible: true,
    })),
    collapsed: false,
  }));
}
