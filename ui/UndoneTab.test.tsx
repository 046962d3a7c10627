// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { Character, ShopItem, ShopSection, StateDocument } from '../model';
import { UndoneTab } from './UndoneTab';

afterEach(cleanup);

let seq = 0;
const character = (extra: Partial<Character> = {}): Character => ({
  id: `c${++seq}`,
  name: `캐릭${seq}`,
  server: '',
  cls: '',
  itemLevel: '1700',
  enabled: [],
  earnsGold: true,
  visible: true,
  collapsed: false,
  order: seq,
  ...extra,
});

const raids1700 = ['raid:지평 1단', 'raid:4막 노말', 'raid:3막 하드'];

const item = (id: string, extra: Partial<ShopItem> = {}): ShopItem => ({
  id,
  name: `item ${id}`,
  type: 'weekly',
  visible: true,
  ...extra,
});
const section = (id: string, items: ShopItem[], extra: Partial<ShopSection> = {}): ShopSection => ({
  id,
  title: `title ${id}`,
  visible: true,
  items,
  collapsed: false,
  ...extra,
});

interface Input {
  characters?: Character[];
  progress?: StateDocument['progress'];
  shopSections?: ShopSection[];
  shop?: StateDocument['shop'];
  order?: string;
}
function draw(input: Input = {}) {
  return render(
    <UndoneTab
      characters={input.characters ?? []}
      progress={input.progress ?? {}}
      shopSections={input.shopSections ?? []}
      shop={input.shop ?? {}}
      order={input.order ?? 'homework'}
    />,
  );
}

const text = (sel: string) => [...document.querySelectorAll(sel)].map((e) => e.textContent);
const homeworkCards = () => [...document.querySelectorAll('.undone-homework .undone-card')];
const rowsOf = (cardEl: Element) =>
  [...cardEl.querySelectorAll('.undone-row')].map((r) => [
    r.querySelector('.undone-row-name')!.textContent,
    r.querySelector('.undone-row-side')?.textContent ?? null,
  ]);

describe('UndoneTab lost-gold box', () => {
  it('reads zero with no characters and shows no top raids', () => {
    draw();
    expect(text('.lost-gold-title')).toEqual(['💸 안해서 못번 골드']);
    expect(text('.lost-gold-total')).toEqual(['0 G']);
    expect(text('.lost-gold-sub')).toEqual(['유통 0 · 귀속 0']);
    expect(document.querySelector('.top-raids')).toBeNull();
    expect(text('.undone-homework .undone-empty')).toEqual(['모든 숙제를 끝냈어요! 🎉']);
    expect(text('.undone-shop .undone-empty')).toEqual(['교환할 거 다 했어요! 🎉']);
  });

  it('sums the unearned raids and lists the richest ones with the stored name', () => {
    const hiddenName = character({ name: '숨은이름', visible: false, enabled: [...raids1700] });
    draw({ characters: [hiddenName] });
    expect(text('.lost-gold-total')).toEqual(['90,000 G']);
    expect(text('.lost-gold-sub')).toEqual(['유통 30,000 · 귀속 60,000']);
    expect(text('.top-raids-label')).toEqual(['지금 하면 골드 제일 많이 버는 레이드']);
    const lines = [...document.querySelectorAll('.top-raid')].map((li) => [
      li.querySelector('.rank')!.textContent,
      li.querySelector('.top-raid-name')!.textContent,
      li.querySelector('.top-raid-char')!.textContent,
      li.querySelector('.top-raid-gold')!.textContent,
    ]);
    expect(lines).toEqual([
      ['1', '4막 노말', '숨은이름', '33,000 G'],
      ['2', '지평 1단', '숨은이름', '30,000 G'],
      ['3', '3막 하드', '숨은이름', '27,000 G'],
    ]);
    // The homework card is headed by the item level instead of the hidden name.
    expect(homeworkCards()[0].querySelector('.undone-card-name')!.textContent).toBe('1700');
  });

  it('leaves out a character that earns no gold but still lists its tasks', () => {
    draw({ characters: [character({ earnsGold: false, enabled: ['chaos', ...raids1700] })] });
    expect(text('.lost-gold-total')).toEqual(['0 G']);
    expect(document.querySelector('.top-raids')).toBeNull();
    expect(rowsOf(homeworkCards()[0]).map((r) => r[0])).toEqual(['혼돈의 균열', '지평 1단', '4막 노말', '3막 하드']);
  });
});

describe('UndoneTab homework list', () => {
  it('lists each character in the given order with its undone tasks in enabled order', () => {
    const a = character({ name: 'A', itemLevel: '1640', enabled: ['milestone', 'paradise', 'chaos', 'unknown-task'] });
    const b = character({ name: 'B', enabled: ['chaos', 'guardian'] });
    const c = character({ name: 'C', enabled: ['abyss-dungeon'] });
    const progress: StateDocument['progress'] = {
      [a.id]: { paradise: 3, chaos: 1 },
      [b.id]: { chaos: 1, guardian: 1 },
      [c.id]: { 'abyss-dungeon': 20 },
    };
    draw({ characters: [a, b, c], progress });
    const cards = homeworkCards();
    expect(cards).toHaveLength(1);
    expect(cards[0].querySelector('.undone-card-name')!.textContent).toBe('A');
    expect(cards[0].querySelector('.undone-card-meta')!.textContent).toBe('Lv.1640');
    expect(cards[0].querySelector('.undone-card-count')!.textContent).toBe('2개');
    expect(rowsOf(cards[0])).toEqual([
      ['이정표 미션', null],
      ['낙원 (천상)', '3/5'],
    ]);
  });

  it.each([
    // stored count, expected row side (null: not listed)
    ['abyss-dungeon', undefined, '0/14'],
    ['abyss-dungeon', 13, '13/14'],
    ['abyss-dungeon', 14, 'done'],
    ['paradise', 3, '3/5'],
    ['paradise', 99, 'done'],
    ['chaos', undefined, ''],
    ['chaos', 1, 'done'],
    ['raid:서막 하드', 3, 'done'],
  ] as const)('%s at count %s shows %s', (task, count, expected) => {
    const c = character({ earnsGold: false, enabled: [task] });
    draw({ characters: [c], progress: count === undefined ? {} : { [c.id]: { [task]: count } } });
    if (expected === 'done') {
      expect(homeworkCards()).toHaveLength(0);
      expect(text('.undone-homework .undone-empty')).toEqual(['모든 숙제를 끝냈어요! 🎉']);
    } else {
      expect(rowsOf(homeworkCards()[0])).toEqual([[expect.any(String), expected === '' ? null : expected]]);
    }
  });

  it.each([
    ['visible name', { name: '이름', visible: true, itemLevel: '1720' }, '이름', 'Lv.1720'],
    ['hidden name', { name: '이름', visible: false, itemLevel: '1720' }, '1720', 'Lv.1720'],
    ['hidden name without level', { name: '이름', visible: false, itemLevel: '' }, '비공개', 'Lv.'],
    ['visible empty name', { name: '', visible: true, itemLevel: '' }, '', 'Lv.'],
  ] as const)('heads a card with a %s', (_n, extra, head, meta) => {
    draw({ characters: [character({ ...extra, enabled: ['chaos'] })] });
    const cardEl = homeworkCards()[0];
    expect(cardEl.querySelector('.undone-card-name')!.textContent).toBe(head);
    expect(cardEl.querySelector('.undone-card-meta')!.textContent).toBe(meta);
  });
});

describe('UndoneTab exchange list', () => {
  it('lists visible unticked entries of visible sections only', () => {
    const sections = [
      section('s1', [
        item('i1', { value: '900 G', type: 'daily' }),
        item('i2', { value: '무료' }),
        item('i3', { visible: false }),
        item('i4'),
      ]),
      section('s2', [item('j1')], { visible: false }),
      section('s3', [item('k1')]),
      section('s4', [{ id: 'l1', name: 'no flag', type: 'weekly' }]),
    ];
    draw({ shopSections: sections, shop: { i2: true, k1: true } });
    const cards = [...document.querySelectorAll('.undone-shop .undone-card')];
    expect(cards.map((c) => c.querySelector('.undone-card-name')!.textContent)).toEqual(['title s1']);
    expect(cards[0].querySelector('.undone-card-count')!.textContent).toBe('2개');
    expect(rowsOf(cards[0])).toEqual([
      ['item i1일간', '900'],
      ['item i4', null],
    ]);
    expect(cards[0].querySelector('.daily-badge')!.textContent).toBe('일간');
  });

  it('says everything is done when every entry is ticked', () => {
    draw({ shopSections: [section('s', [item('a'), item('b')])], shop: { a: true, b: true } });
    expect(text('.undone-shop .undone-empty')).toEqual(['교환할 거 다 했어요! 🎉']);
  });
});

describe('UndoneTab order', () => {
  it.each([
    ['homework', ['⚔️ 안 한 숙제', '💰 안 한 주간 교환']],
    ['shop', ['💰 안 한 주간 교환', '⚔️ 안 한 숙제']],
  ])('with %s first', (order, headings) => {
    draw({ order });
    expect(text('.undone-heading')).toEqual(headings);
    // The lost-gold box stays on top either way.
    expect(document.querySelector('.undone-tab')!.firstElementChild!.classList.contains('lost-gold')).toBe(true);
  });

  it('draws its rows as plain text, without controls', () => {
    draw({ characters: [character({ enabled: ['chaos'] })], shopSections: [section('s', [item('a')])] });
    expect(document.querySelectorAll('.undone-row')).toHaveLength(2);
    expect(document.querySelectorAll('.undone-tab button, .undone-tab input, .undone-tab select, .undone-tab a')).toHaveLength(0);
  });
});
