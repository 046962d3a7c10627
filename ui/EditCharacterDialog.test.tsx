// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Character } from '../model';
import { EditCharacterDialog } from './EditCharacterDialog';

const R1640 = ['raid:서막 하드', 'raid:베히모스', 'raid:카멘 하드'];
const R1700 = ['raid:지평 1단', 'raid:4막 노말', 'raid:3막 하드'];
const R1740 = ['raid:세르카 나메', 'raid:종막 하드', 'raid:4막 하드'];

function char(id: string, patch: Partial<Character> = {}): Character {
  return {
    id,
    name: id,
    server: '',
    cls: '',
    itemLevel: '1700',
    enabled: ['chaos', 'guardian', 'milestone', ...R1700],
    earnsGold: true,
    visible: true,
    collapsed: false,
    order: 0,
    ...patch,
  };
}

function setup(character: Character, others: Character[] = []) {
  const onClose = vi.fn();
  const onSave = vi.fn();
  const onBulkApply = vi.fn();
  const view = render(
    <EditCharacterDialog
      character={character}
      characters={[character, ...others]}
      onClose={onClose}
      onSave={onSave}
      onBulkApply={onBulkApply}
    />,
  );
  return { onClose, onSave, onBulkApply, view };
}

const levelChip = (level: number) => screen.getByRole('button', { name: String(level) });
const onLevels = () => Array.from(document.querySelectorAll('.level-chips .chip.on')).map((el) => el.textContent);
const taskChip = (id: string) => document.querySelector(`.task-picker [data-task-id="${id}"]`) as HTMLElement;
const click = (el: Element) => fireEvent.click(el);
const byText = (text: string) => screen.getByRole('button', { name: text });

let alertSpy: ReturnType<typeof vi.fn>;
beforeEach(() => {
  alertSpy = vi.fn();
  window.alert = alertSpy as unknown as typeof window.alert;
});
afterEach(() => cleanup());

/** A click on a backdrop as a pointer makes it: pressed and released there. */
function clickBackdrop(el: Element) {
  fireEvent.mouseDown(el);
  fireEvent.mouseUp(el);
  fireEvent.click(el);
}

describe('EditCharacterDialog: level and tasks', () => {
  it.each([
    { what: 'empty level', itemLevel: '', chip: ['1640'], saved: 1640 },
    { what: 'unreadable level', itemLevel: 'abc', chip: ['1640'], saved: 1640 },
    { what: 'table level', itemLevel: '1700', chip: ['1700'], saved: 1700 },
    { what: 'level between brackets', itemLevel: '1745', chip: [], saved: 1745 },
  ])('$what opens with the right chip and saves it untouched', ({ itemLevel, chip, saved }) => {
    const c = char('a', { itemLevel });
    const { onSave } = setup(c);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('a 편집');
    expect(onLevels()).toEqual(chip);
    click(byText('저장'));
    expect(onSave).toHaveBeenCalledWith(saved, c.enabled);
  });

  it('a level click swaps the raid tasks of the old bracket for the new ones', () => {
    const c = char('a', { itemLevel: '1745', enabled: ['chaos', ...R1740, 'raid:1막 노말'] });
    const { onSave } = setup(c);
    click(levelChip(1700));
    expect(onLevels()).toEqual(['1700']);
    for (const id of R1700) expect(taskChip(id).classList.contains('on')).toBe(true);
    for (const id of R1740) expect(taskChip(id).classList.contains('on')).toBe(false);
    click(byText('저장'));
    expect(onSave).toHaveBeenCalledWith(1700, ['chaos', 'raid:1막 노말', ...R1700]);
  });

  it('empty level swaps from 1640; a raid switched off comes back on a level change', () => {
    const c = char('a', { itemLevel: '', enabled: ['chaos', ...R1640] });
    const { onSave } = setup(c);
    click(taskChip('raid:베히모스')); // off by hand
    click(levelChip(1660));
    click(byText('저장'));
    expect(onSave).toHaveBeenCalledWith(1660, ['chaos', 'raid:1막 노말', 'raid:서막 하드', 'raid:베히모스']);
  });

  it('task chips toggle membership, appending at the end, and show ×max for repeated tasks', () => {
    const c = char('a', { enabled: ['chaos', 'milestone'] });
    const { onSave } = setup(c);
    expect(taskChip('abyss-dungeon').textContent).toBe('어비스 던전×14');
    expect(taskChip('chaos').textContent).toBe('혼돈의 균열');
    click(taskChip('chaos'));
    click(taskChip('abyss-dungeon'));
    click(taskChip('chaos'));
    click(byText('저장'));
    expect(onSave).toHaveBeenCalledWith(1700, ['milestone', 'abyss-dungeon', 'chaos']);
  });

  it('lists the categories in their fixed order with every catalog task', () => {
    setup(char('a'));
    const groups = Array.from(document.querySelectorAll('.tp-group')).map((g) => [
      g.getAttribute('data-category'),
      g.querySelectorAll('.chip').length,
    ]);
    expect(groups).toEqual([
      ['일일', 2],
      ['주간', 7],
      ['주간 레이드', 19],
      ['군단장 레이드', 6],
    ]);
  });

  it('cancel closes without saving', () => {
    const { onClose, onSave } = setup(char('a'));
    click(byText('취소'));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onSave).not.toHaveBeenCalled();
  });
});

describe('EditCharacterDialog: bulk mode', () => {
  const enterBulk = () => click(byText('📋 캐릭터 일괄적용'));
  const catButton = (cat: string) => document.querySelector(`.tp-group[data-category="${cat}"] .cat-btn`) as HTMLElement;

  it('replaces the level section, marks tasks the character lacks as off-src and counts bulk items', () => {
    setup(char('a', { enabled: ['chaos', 'milestone'] }));
    enterBulk();
    expect(document.querySelector('.level-chips')).toBeNull();
    expect(screen.getByText('숙제 일괄적용 항목')).toBeTruthy();
    expect(byText('일괄적용 종료').classList.contains('primary')).toBe(true);
    expect(taskChip('guardian').classList.contains('off-src')).toBe(true);
    expect(taskChip('chaos').classList.contains('off-src')).toBe(false);
    click(taskChip('guardian'));
    expect(taskChip('guardian').classList.contains('on')).toBe(true);
    expect(byText('적용 대상 선택 (1)')).toBeTruthy();
  });

  it('category buttons select all, then clear, and read as the state says', () => {
    setup(char('a'));
    enterBulk();
    expect(catButton('일일').textContent).toBe('일일 전체 선택');
    click(taskChip('guardian'));
    click(catButton('일일'));
    expect(catButton('일일').textContent).toBe('일일 ✓ 전체');
    expect(catButton('일일').classList.contains('on')).toBe(true);
    expect(byText('적용 대상 선택 (2)')).toBeTruthy();
    click(catButton('일일'));
    expect(catButton('일일').textContent).toBe('일일 전체 선택');
    expect(byText('적용 대상 선택 (0)')).toBeTruthy();
  });

  it('leaving and re-entering bulk mode empties the bulk items', () => {
    setup(char('a'));
    enterBulk();
    click(catButton('주간'));
    expect(byText('적용 대상 선택 (7)')).toBeTruthy();
    click(byText('일괄적용 종료'));
    enterBulk();
    expect(byText('적용 대상 선택 (0)')).toBeTruthy();
  });

  it.each([
    { what: 'no items', items: [] as string[], targets: ['b'], message: '적용할 항목을 선택하세요.' },
    { what: 'no targets', items: ['chaos'], targets: [] as string[], message: '적용할 캐릭터를 선택하세요.' },
  ])('the apply button with $what shows its message box and changes nothing', ({ items, targets, message }) => {
    const { onBulkApply, onClose } = setup(char('a'), [char('b', { order: 1 }), char('c', { order: 2 })]);
    enterBulk();
    for (const id of items) click(taskChip(id));
    click(byText(`적용 대상 선택 (${items.length})`));
    for (const id of targets) click(document.querySelector(`.tp-row[data-char-id="${id}"]`)!);
    click(byText(`${targets.length}개 캐릭터에 적용`));
    expect(alertSpy).toHaveBeenCalledTimes(1);
    expect(alertSpy).toHaveBeenCalledWith(message);
    expect(onBulkApply).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    expect(document.querySelector('.target-picker')).not.toBeNull();
  });

  it('applies the chosen tasks, items in the order chosen and targets, then closes', () => {
    const a = char('a', { enabled: ['chaos', 'milestone'] });
    const b = char('b', { order: 1, name: '둘', visible: false, itemLevel: '1680' });
    const c = char('c', { order: 2, name: '셋' });
    const { onBulkApply, onClose } = setup(a, [b, c]);
    enterBulk();
    click(taskChip('milestone'));
    click(taskChip('guardian'));
    click(taskChip('chaos'));
    click(byText('적용 대상 선택 (3)'));
    const rows = Array.from(document.querySelectorAll('.tp-row'));
    expect(rows.map((r) => r.textContent)).toEqual(['1680Lv.1680', '셋Lv.1700']);
    click(rows[1]);
    expect(rows[1].classList.contains('on')).toBe(true);
    expect(rows[1].querySelector('.tp-check')!.textContent).toBe('✔');
    click(byText('1개 캐릭터에 적용'));
    expect(alertSpy).not.toHaveBeenCalled();
    expect(onBulkApply).toHaveBeenCalledWith(['chaos', 'milestone'], ['milestone', 'guardian', 'chaos'], ['c']);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('the header button selects every other character, then clears them', () => {
    setup(char('a'), [char('b', { order: 1 }), char('c', { order: 2 })]);
    enterBulk();
    click(byText('적용 대상 선택 (0)'));
    click(byText('전체 선택'));
    expect(document.querySelectorAll('.tp-row.on')).toHaveLength(2);
    click(byText('전체 해제'));
    expect(document.querySelectorAll('.tp-row.on')).toHaveLength(0);
    expect(byText('0개 캐릭터에 적용')).toBeTruthy();
  });

  it('with a single character the picker says so and its header button changes nothing', () => {
    setup(char('a'));
    enterBulk();
    click(byText('적용 대상 선택 (0)'));
    expect(screen.getByText('적용할 다른 캐릭터가 없어요.')).toBeTruthy();
    click(byText('전체 선택'));
    expect(byText('전체 선택')).toBeTruthy();
    expect(byText('0개 캐릭터에 적용')).toBeTruthy();
  });

  it('"닫기" closes the picker only; items and targets stay chosen', () => {
    const { onClose } = setup(char('a'), [char('b', { order: 1 })]);
    enterBulk();
    click(taskChip('chaos'));
    click(byText('적용 대상 선택 (1)'));
    click(document.querySelector('.tp-row')!);
    click(byText('닫기'));
    expect(document.querySelector('.target-picker')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    click(byText('적용 대상 선택 (1)'));
    expect(document.querySelectorAll('.tp-row.on')).toHaveLength(1);
  });

  it('a click in the picker does not reach the backdrop; a backdrop click closes everything', () => {
    const { onClose } = setup(char('a'), [char('b', { order: 1 })]);
    enterBulk();
    click(byText('적용 대상 선택 (0)'));
    click(document.querySelector('.target-picker')!);
    expect(onClose).not.toHaveBeenCalled();
    clickBackdrop(document.querySelector('.modal-backdrop')!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('a picker left open after leaving bulk mode finds no items', () => {
    setup(char('a'), [char('b', { order: 1 })]);
    enterBulk();
    click(taskChip('chaos'));
    click(byText('적용 대상 선택 (1)'));
    click(document.querySelector('.tp-row')!);
    click(byText('일괄적용 종료'));
    expect(document.querySelector('.target-picker')).not.toBeNull();
    click(byText('1개 캐릭터에 적용'));
    expect(alertSpy).toHaveBeenCalledWith('적용할 항목을 선택하세요.');
  });
});

describe('EditCharacterDialog: names, states and keys', () => {
  /** Every toggle-like control says what its colour shows: aria-pressed follows the `on` mark. */
  const pressedMatchesMark = (selector: string) =>
    Array.from(document.querySelectorAll(selector)).map((el) => [el.classList.contains('on'), el.getAttribute('aria-pressed')]);

  it('marks level chips, task chips, category buttons and picker rows as pressed exactly when they are on', () => {
    setup(char('a', { enabled: ['chaos', 'milestone'] }), [char('b', { order: 1 }), char('c', { order: 2 })]);
    const check = () => {
      for (const selector of ['.level-chips .chip', '.task-picker .chip', '.cat-btn', '.tp-row']) {
        const states = pressedMatchesMark(selector);
        for (const [on, pressed] of states) expect(pressed).toBe(String(on));
      }
    };
    check();
    expect(pressedMatchesMark('.level-chips .chip').filter(([on]) => on)).toHaveLength(1);
    click(byText('📋 캐릭터 일괄적용'));
    click(document.querySelector('.tp-group[data-category="일일"] .cat-btn')!);
    click(byText('적용 대상 선택 (2)'));
    click(document.querySelector('.tp-row')!);
    expect(pressedMatchesMark('.tp-row')).toEqual([
      [true, 'true'],
      [false, 'false'],
    ]);
    check();
  });

  it('names the dialog and the target picker by their headings; Escape closes the picker alone, then the dialog', async () => {
    const { onClose } = setup(char('가나'), [char('b', { order: 1 })]);
    expect(screen.getByRole('dialog', { name: '가나 편집' }).getAttribute('aria-modal')).toBe('true');
    click(byText('📋 캐릭터 일괄적용'));
    const opener = byText('적용 대상 선택 (0)');
    opener.focus();
    click(opener);
    const picker = screen.getByRole('dialog', { name: '적용 대상' });
    expect(picker.getAttribute('aria-modal')).toBe('true');
    expect(picker.contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: '적용 대상' })).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    await new Promise((ok) => setTimeout(ok, 0));
    expect(document.activeElement).toBe(opener);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
