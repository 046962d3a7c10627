// @vitest-environment jsdom
import { cleanup, createEvent, fireEvent, render } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CARD_DRAG_TYPE, REORDER_HINT, useReorder } from './reorder';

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
        <div key={id} class={r.dropTarget === id ? 'card over' : 'card'} data-id={id} {...r.cardProps(id)}>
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
  it('cards are focusable and point to the hint', () => {
    const { card } = setup();
    expect(card('a').tabIndex).toBe(0);
    expect(card('a').getAttribute('aria-describedby')).toBe('hint');
    expect(document.getElementById('hint')!.textContent).toBe(REORDER_HINT);
    expect(REORDER_HINT).toBe('Alt+화살표로 순서 변경');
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
