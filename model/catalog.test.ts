import { describe, expect, it } from 'vitest';
import {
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
import { hexToRgba } from './color';

describe('gold table', () => {
  // level, sum tradeable, sum bound, total — the sums are checked against the raids.
  it.each([
    [1640, 7200, 15200, 22400],
    [1660, 12950, 12950, 25900],
    [1670, 17600, 17600, 35200],
    [1680, 27750, 27750, 55500],
    [1690, 31000, 31000, 62000],
    [1700, 30000, 60000, 90000],
    [1710, 54000, 54000, 108000],
    [1720, 62000, 60000, 122000],
    [1730, 138000, 0, 138000],
    [1740, 148000, 0, 148000],
    [1750, 106000, 50000, 156000],
  ])('bracket %i sums to %i tradeable, %i bound, %i total', (level, tradeable, bound, total) => {
    const b = bracketForLevel(level)!;
    expect(b.level).toBe(level);
    expect(b.raids).toHaveLength(3);
    expect([b.tradeable, b.bound, b.total]).toEqual([tradeable, bound, total]);
  });

  it('lists the eleven levels in ascending order without 1650', () => {
    expect(bracketLevels).toEqual([1640, 1660, 1670, 1680, 1690, 1700, 1710, 1720, 1730, 1740, 1750]);
    expect(goldTable.map((b) => b.level)).toEqual(bracketLevels);
  });

  it('pays a raid the same amounts in every bracket that lists it', () => {
    const seen = new Map<string, string>();
    for (const b of goldTable) {
      for (const r of b.raids) {
        const amounts = `${r.tradeable}/${r.bound}`;
        expect(seen.get(r.name) ?? amounts).toBe(amounts);
        seen.set(r.name, amounts);
      }
    }
    expect(seen.size).toBe(19);
  });

  it('cannot be changed through the exported table', () => {
    expect(() => {
      (goldTable[0].raids[0] as { tradeable: number }).tradeable = 1;
    }).toThrow();
    expect(bracketForLevel(1640)!.raids[0].tradeable).toBe(3600);
  });
});

describe('parseItemLevel and bracketForLevel', () => {
  it.each<[string | undefined, number | undefined]>([
    ['1,700', 1700],
    ['1700.5', 1700.5],
    ['17.00.5', 17],
    ['.5', 0.5],
    ['Lv 1720!', 1720],
    ['1640.', 1640],
    ['abc', undefined],
    ['...', undefined],
    ['', undefined],
    [undefined, undefined],
  ])('parseItemLevel(%j) is %j', (text, level) => {
    expect(parseItemLevel(text)).toBe(level);
  });

  it.each<[unknown, number | undefined]>([
    ['1639', undefined],
    ['1640', 1640],
    ['1659', 1640],
    [1660, 1660],
    ['1700.5', 1700],
    ['17.00.5', undefined],
    ['9999', 1750],
    [1749.99, 1740],
    ['', undefined],
    [null, undefined],
    [{}, undefined],
    [Number.NaN, undefined],
  ])('bracketForLevel(%j) is the %j bracket', (level, bracket) => {
    expect(bracketForLevel(level)?.level).toBe(bracket);
  });

  it.each<[unknown, string[]]>([
    [1700, ['raid:지평 1단', 'raid:4막 노말', 'raid:3막 하드']],
    ['1755', ['raid:지평 3단', 'raid:세르카 나메', 'raid:종막 하드']],
    [1600, []],
    ['', []],
  ])('raidTaskIdsForLevel(%j)', (level, ids) => {
    expect(raidTaskIdsForLevel(level)).toEqual(ids);
  });
});

describe('task catalog', () => {
  it('holds 15 fixed tasks then one task per distinct raid, 34 in all, ids unique', () => {
    expect(taskCatalog).toHaveLength(34);
    expect(new Set(taskCatalog.map((t) => t.id)).size).toBe(34);
    expect(taskCatalog.slice(15).map((t) => t.name)).toEqual(uniqueRaidNames);
    expect(uniqueRaidNames.slice(0, 4)).toEqual(['서막 하드', '베히모스', '카멘 하드', '1막 노말']);
    expect(uniqueRaidNames.at(-1)).toBe('지평 3단');
  });

  it.each([
    ['chaos', '혼돈의 균열', 'daily', '일일', 1],
    ['abyss-dungeon', '어비스 던전', 'weekly', '주간', 14],
    ['paradise', '낙원 (천상)', 'weekly', '주간', 5],
    ['kamen', '카멘', 'weekly', '군단장 레이드', 1],
    ['raid:카멘 하드', '카멘 하드', 'weekly', '주간 레이드', 1],
  ])('taskById(%j) is %j, %s, %s, max %i', (id, name, type, category, maxCount) => {
    expect(taskById(id)).toMatchObject({ id, name, type, category, maxCount });
  });

  it.each(['raid:없는 레이드', 'CHAOS', '', '__proto__', 'toString'])('taskById(%j) is none', (id) => {
    expect(taskById(id)).toBeUndefined();
  });

  it('builds raid ids from the raid name exactly, spaces included', () => {
    expect(raidTaskId('서막 하드')).toBe('raid:서막 하드');
  });

  it('has the default-on tasks and the category order', () => {
    expect(defaultOnTaskIds).toEqual(['chaos', 'guardian', 'milestone']);
    expect(categoryOrder).toEqual(['일일', '주간', '주간 레이드', '군단장 레이드']);
  });
});

describe('daily contents', () => {
  it.each([
    ['adventure-island', true, 2],
    ['adventure-island', false, 1],
    ['chaos-gate', true, 1],
    ['field-boss', true, 1],
    ['primordial-island', false, 1],
  ])('dailyContentMax(%s, weekend %s) is %i', (id, weekend, max) => {
    const def = dailyContents.find((d) => d.id === id)!;
    expect(dailyContentMax(def, weekend)).toBe(max);
  });

  it('lists the four contents in display order', () => {
    expect(dailyContents.map((d) => d.name)).toEqual(['모험섬', '카게', '필보', '태초']);
  });
});

describe('formatting helpers', () => {
  it.each([
    [156000, '156,000'],
    [0, '0'],
    [-0, '0'],
    [1234.5, '1,234.5'],
    [-1234567, '-1,234,567'],
    [1.23456, '1.235'],
    [0.1, '0.1'],
  ])('formatGold(%d) is %j', (n, text) => {
    expect(formatGold(n)).toBe(text);
  });

  it.each([
    ['900 G', '900'],
    ['10,560 G', '10,560'],
    ['900G', '900'],
    ['900 G  ', '900'],
    ['무료', '무료'],
    ['17,600 (해적 주화)', '17,600 (해적 주화)'],
    ['900 g', '900 g'],
    ['G G', 'G'],
    ['GOLD', 'GOLD'],
  ])('stripGoldSuffix(%j) is %j', (value, text) => {
    expect(stripGoldSuffix(value)).toBe(text);
  });

  it.each([
    ['#0e1117', 0.82, 'rgba(14, 17, 23, 0.82)'],
    ['#abc', 1, 'rgba(170, 187, 204, 1)'],
    ['ffffff', 0, 'rgba(255, 255, 255, 0)'],
    ['#ff000080', 0.5, 'rgba(255, 0, 0, 0.5)'],
    ['#zz1g00', 0.3, 'rgba(0, 1, 0, 0.3)'],
    ['', 1, 'rgba(0, 0, 0, 1)'],
  ])('hexToRgba(%j, %d) is %j', (hex, alpha, css) => {
    expect(hexToRgba(hex, alpha)).toBe(css);
  });
});

describe('defaultShopSections', () => {
  it('gives the seven cards with their item counts, visible and unfolded', () => {
    const sections = defaultShopSections();
    expect(sections.map((s) => [s.id, s.items.length])).toEqual([
      ['estate', 6],
      ['single-medal', 20],
      ['event', 1],
      ['guild', 5],
      ['raid-mat', 6],
      ['voyage', 6],
      ['gem-box', 1],
    ]);
    for (const s of sections) {
      expect([s.visible, s.collapsed]).toEqual([true, false]);
      expect(s.items.every((it) => it.visible === true)).toBe(true);
    }
  });

  it('writes fields in record order and leaves out an absent note or value', () => {
    const [estate, medal, event] = defaultShopSections();
    expect(Object.keys(estate)).toEqual(['id', 'title', 'visible', 'items', 'collapsed']);
    expect(Object.keys(medal)).toEqual(['id', 'title', 'note', 'visible', 'items', 'collapsed']);
    expect(Object.keys(estate.items[0])).toEqual(['id', 'name', 'value', 'type', 'visible']);
    expect(event.items[0]).toEqual({ id: 'event-shop', name: '이벤트 상점 골드 교환 확인', type: 'weekly', visible: true });
    expect(estate.items.filter((it) => it.type === 'daily').map((it) => it.id)).toEqual(['estate-coin', 'estate-card', 'estate-spice']);
  });

  it('returns fresh copies each time', () => {
    const a = defaultShopSections();
    a[0].items[0].name = 'changed';
    a[0].items.push({ id: 'x', name: 'x', type: 'weekly', visible: true });
    const b = defaultShopSections();
    expect(b[0].items[0].name).toBe('[일간] 대양의 주화 ×300');
    expect(b[0].items).toHaveLength(6);
  });
});
