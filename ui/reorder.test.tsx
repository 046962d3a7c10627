// @vitest-environment jsdom
import { act, cleanup, createEvent, fireEvent, render } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CARD_DRAG_TYPE, REORDER_HINT, cardInDirection, movedTo, useReorder, type Box, type Direction, type Flow } from './reorder';

afterEach(cleanup);

/** A stand-in for the browser's DataTransfer, which jsdom lacks. */
class Transfer {
  readonly data = new Map<string, string>();
  effectAllowed = 'uninitialized';
  dropEffect = 'none';
  get types(): string[] {
    return [...this.data.keys()];
  }
  setData(type: string, value: string): void {
    this.data.set(type, value);
  }
  getData(type: string): string {
    return this.data.get(type) ?? '';
  }
}

/** A grid of cards with a text field inside each card and one outside, as the main screen has. */
function Grid({ enabled, ids, onMove }: { enabled: boolean; ids: string[]; onMove(a: string, b: string): void }) {
  const r = useReorder({ enabled, ids, onMove, hintId: 'hint' });
  return (
    <div>
      {r.hint}
      <input class="outside" />
      {ids.map((id) => (
        <div key={id} class={r.dropTarget === id ? 'card over' : 'card'} data-id={id} {...r.cardProps(id, `카드 ${id}`)}>
          <input class="inside" />
          <button type="button">{id}</button>
        </div>
      ))}
    </div>
  );
}

function setup(enabled = true, ids = ['a', 'b', 'c', 'd']) {
  const onMove = vi.fn();
  const view = render(<Grid enabled={enabled} ids={ids} onMove={onMove} />);
  const card = (id: string) => document.querySelector<HTMLElement>(`.card[data-id="${id}"]`)!;
  const over = () => [...document.querySelectorAll<HTMLElement>('.card.over')].map((c) => c.dataset.id);
  return { onMove, view, card, over };
}

/** A dragleave whose relatedTarget (the element entered) is `to`. */
function leave(from: Element, to: Element | null) {
  const e = createEvent.dragLeave(from);
  Object.defineProperty(e, 'relatedTarget', { value: to });
  fireEvent(from, e);
}

describe('dragging a card', () => {
  it('carries its id under the private drag type only, never as text', () => {
    const { card } = setup();
    const t = new Transfer();
    fireEvent.dragStart(card('b'), { dataTransfer: t });
    expect(t.types).toEqual([CARD_DRAG_TYPE]);
    expect(t.getData(CARD_DRAG_TYPE)).toBe('b');
    expect(t.effectAllowed).toBe('move');
  });

  it('a text selection dragged out of a field inside a card starts no card drag', () => {
    const { card, onMove } = setup();
    const t = new Transfer();
    fireEvent.dragStart(card('a').querySelector('input')!, { dataTransfer: t });
    expect(t.types).toEqual([]);
    expect(fireEvent.dragOver(card('c'))).toBe(true); // not accepted
    fireEvent.drop(card('c'));
    expect(onMove).not.toHaveBeenCalled();
  });

  it('refuses a dragged card outside the cards, and leaves drags of anything else alone', () => {
    const { card } = setup();
    const t = new Transfer();
    fireEvent.dragStart(card('a'), { dataTransfer: t });
    const outside = document.querySelector('.outside')!;
    for (const fire of [fireEvent.dragOver, fireEvent.drop]) {
      const mine = new Transfer();
      mine.setData(CARD_DRAG_TYPE, 'a');
      expect(fire(outside, { dataTransfer: mine })).toBe(false); // cancelled: the field takes nothing
      expect(mine.dropEffect).toBe('none');
      const text = new Transfer();
      text.setData('text/plain', 'hello');
      expect(fire(outside, { dataTransfer: text })).toBe(true);
    }
    // On a card, also on a field inside it, the card decides.
    const onCard = new Transfer();
    onCard.setData(CARD_DRAG_TYPE, 'a');
    expect(fireEvent.dragOver(card('c').querySelector('input')!, { dataTransfer: onCard })).toBe(false);
    expect(onCard.dropEffect).toBe('move');
  });

  it('highlights the card under the drag and clears it on leaving and at the end', () => {
    const { card, over, onMove } = setup();
    fireEvent.dragStart(card('a'), { dataTransfer: new Transfer() });
    fireEvent.dragEnter(card('c').querySelector('button')!);
    expect(over()).toEqual(['c']);
    fireEvent.dragOver(card('c'));
    expect(over()).toEqual(['c']);
    // Entering an element inside the card is no leaving.
    leave(card('c'), card('c').querySelector('button'));
    expect(over()).toEqual(['c']);
    leave(card('c'), document.querySelector('.outside'));
    expect(over()).toEqual([]);
    fireEvent.dragOver(card('b'));
    expect(over()).toEqual(['b']);
    // Leaving the window: no element entered.
    leave(card('b'), null);
    expect(over()).toEqual([]);
    fireEvent.dragOver(card('d'));
    fireEvent.dragEnd(card('a'));
    expect(over()).toEqual([]);
    expect(onMove).not.toHaveBeenCalled();
  });

  it('a drop moves the dragged card onto the target once; disabled cards take no part', () => {
    const { card, onMove, view } = setup();
    fireEvent.dragStart(card('a'), { dataTransfer: new Transfer() });
    fireEvent.dragOver(card('c'));
    fireEvent.drop(card('c'));
    expect(onMove).toHaveBeenCalledExactlyOnceWith('a', 'c');
    fireEvent.drop(card('b'));
    expect(onMove).toHaveBeenCalledTimes(1);

    view.rerender(<Grid enabled={false} ids={['a', 'b', 'c', 'd']} onMove={onMove} />);
    expect(card('a').draggable).toBe(false);
    expect(card('a').hasAttribute('tabindex')).toBe(false);
    expect(document.getElementById('hint')).toBeNull();
    fireEvent.dragStart(card('a'));
    expect(fireEvent.dragOver(card('c'))).toBe(true);
    fireEvent.drop(card('c'));
    expect(onMove).toHaveBeenCalledTimes(1);
  });
});

describe('moving a card from the keyboard', () => {
  it('cards are focusable named groups that point to the hint, which is in sight while a card has the focus', () => {
    const { card } = setup();
    expect(card('a').tabIndex).toBe(0);
    expect(card('a').getAttribute('role')).toBe('group');
    expect(card('a').getAttribute('aria-label')).toBe('카드 a');
    expect(card('a').getAttribute('aria-describedby')).toBe('hint');
    const hint = document.getElementById('hint')!;
    expect(hint.textContent).toBe(REORDER_HINT);
    expect(REORDER_HINT).toBe('Alt+화살표로 순서 변경');
    expect(hint.style.position).toBe('absolute'); // hidden from sight
    act(() => card('b').focus());
    expect(hint.style.position).toBe('fixed');
    // Focus on a control inside the card is no card focus.
    act(() => card('b').querySelector('input')!.focus());
    expect(hint.style.position).toBe('absolute');
  });

  it('says the new place of a card moved from the keyboard, also when it is the same text again', () => {
    const { card } = setup();
    const said = () => document.querySelector('[role="status"]')!.textContent;
    expect(said()).toBe('');
    fireEvent.keyDown(card('b'), { key: 'ArrowRight', altKey: true });
    expect(said()).toBe(movedTo(3));
    expect(movedTo(3)).toBe('3번째로 이동');
    fireEvent.keyDown(card('a'), { key: 'ArrowRight', altKey: true });
    expect(said()).toBe(movedTo(2));
    // The same place twice in a row: the text changes all the same, so it is read out again.
    fireEvent.keyDown(card('a'), { key: 'ArrowRight', altKey: true });
    expect(said()!.trim()).toBe(movedTo(2));
    expect(said()).not.toBe(movedTo(2));
  });

  it.each([
    // `taken`: the key is the grid's (cancelled), also at either end, so Alt+Left never goes back in history.
    { what: 'Alt+Right moves on', card: 'b', key: 'ArrowRight', mods: { altKey: true }, move: ['b', 'c'], taken: true },
    { what: 'Alt+Down moves on', card: 'b', key: 'ArrowDown', mods: { altKey: true }, move: ['b', 'c'], taken: true },
    { what: 'Alt+Left moves back', card: 'b', key: 'ArrowLeft', mods: { altKey: true }, move: ['b', 'a'], taken: true },
    { what: 'Alt+Up moves back', card: 'c', key: 'ArrowUp', mods: { altKey: true }, move: ['c', 'b'], taken: true },
    { what: 'Alt+Left on the first card', card: 'a', key: 'ArrowLeft', mods: { altKey: true }, move: null, taken: true },
    { what: 'Alt+Right on the last card', card: 'd', key: 'ArrowRight', mods: { altKey: true }, move: null, taken: true },
    { what: 'Right without Alt', card: 'b', key: 'ArrowRight', mods: {}, move: null, taken: false },
    { what: 'Ctrl+Alt+Right', card: 'b', key: 'ArrowRight', mods: { altKey: true, ctrlKey: true }, move: null, taken: false },
    { what: 'Alt+Shift+Right', card: 'b', key: 'ArrowRight', mods: { altKey: true, shiftKey: true }, move: null, taken: false },
    { what: 'Alt+Enter', card: 'b', key: 'Enter', mods: { altKey: true }, move: null, taken: false },
  ])('$what', ({ card: id, key, mods, move, taken }) => {
    const { card, onMove } = setup();
    const notCancelled = fireEvent.keyDown(card(id), { key, ...mods });
    if (move) expect(onMove).toHaveBeenCalledExactlyOnceWith(...move);
    else expect(onMove).not.toHaveBeenCalled();
    expect(notCancelled).toBe(!taken);
  });

  it('keys typed in a field inside a card stay the field’s', () => {
    const { card, onMove } = setup();
    expect(fireEvent.keyDown(card('b').querySelector('input')!, { key: 'ArrowRight', altKey: true })).toBe(true);
    expect(onMove).not.toHaveBeenCalled();
  });

  it('uses the order of the latest drawing and keeps the focus on the moved card', () => {
    const { card, onMove, view } = setup();
    onMove.mockImplementation(() => view.rerender(<Grid enabled ids={['b', 'a', 'c', 'd']} onMove={onMove} />));
    card('a').focus();
    fireEvent.keyDown(card('a'), { key: 'ArrowRight', altKey: true });
    expect(onMove).toHaveBeenLastCalledWith('a', 'b');
    expect(document.activeElement).toBe(card('a'));
    fireEvent.keyDown(card('a'), { key: 'ArrowRight', altKey: true });
    expect(onMove).toHaveBeenLastCalledWith('a', 'c');
  });
});

describe('the card an arrow moves onto', () => {
  // Six cards in a grid of three columns, 100 wide and 50 high, 10 apart.
  const grid: Box[] = [0, 1, 2, 3, 4, 5].map((i) => ({ left: (i % 3) * 110, top: Math.floor(i / 3) * 60, width: 100, height: 50 }));
  // Five cards flowing down two columns of different heights: a b c | d e.
  const columns: Box[] = [
    { left: 0, top: 0, width: 100, height: 80 },
    { left: 0, top: 90, width: 100, height: 40 },
    { left: 0, top: 140, width: 100, height: 60 },
    { left: 110, top: 0, width: 100, height: 120 },
    { left: 110, top: 130, width: 100, height: 50 },
  ];
  const unlaid: Box[] = Array.from({ length: 6 }, () => ({ left: 0, top: 0, width: 0, height: 0 }));

  it.each<{ what: string; boxes: Box[]; flow: Flow; from: number; dir: Direction; want: number; columns?: number }>([
    { what: 'grid: right is the next place', boxes: grid, flow: 'rows', from: 1, dir: 'right', want: 2 },
    { what: 'grid: right at a row end goes on to the next row', boxes: grid, flow: 'rows', from: 2, dir: 'right', want: 3 },
    { what: 'grid: left at the start goes nowhere', boxes: grid, flow: 'rows', from: 0, dir: 'left', want: -1 },
    { what: 'grid: down is the card below, a row on', boxes: grid, flow: 'rows', from: 1, dir: 'down', want: 4 },
    { what: 'grid: up is the card above', boxes: grid, flow: 'rows', from: 5, dir: 'up', want: 2 },
    { what: 'grid: down from the last row goes nowhere', boxes: grid, flow: 'rows', from: 4, dir: 'down', want: -1 },
    { what: 'columns: down is the next card in the column', boxes: columns, flow: 'columns', from: 0, dir: 'down', want: 1 },
    { what: 'columns: up is the card before', boxes: columns, flow: 'columns', from: 3, dir: 'up', want: 2 },
    { what: 'columns: right is the card beside, not the one below', boxes: columns, flow: 'columns', from: 0, dir: 'right', want: 3 },
    {
      what: 'columns: right from lower down meets the card level with it',
      boxes: columns,
      flow: 'columns',
      from: 2,
      dir: 'right',
      want: 4,
    },
    { what: 'columns: left comes back', boxes: columns, flow: 'columns', from: 4, dir: 'left', want: 2 },
    { what: 'columns: right from the last column goes nowhere', boxes: columns, flow: 'columns', from: 3, dir: 'right', want: -1 },
    { what: 'no layout: down goes a row of columns on', boxes: unlaid, flow: 'rows', from: 1, dir: 'down', want: 4, columns: 3 },
    { what: 'no layout: up past the first row goes nowhere', boxes: unlaid, flow: 'rows', from: 1, dir: 'up', want: -1, columns: 3 },
  ])('$what', ({ boxes, flow, from, dir, want, columns: cols }) => {
    expect(cardInDirection(boxes, from, dir, flow, cols)).toBe(want);
  });
});
