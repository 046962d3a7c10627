// Reordering the cards of a grid, by drag and drop and by the keyboard: the
// character cards in edit mode and the exchange cards in arrange mode. Both ways
// end in the same call, which names the moved card and the card whose place it
// takes, so the store's one reorder operation serves both.
import type { JSX } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';

/**
 * The drag type a card carries. It is private to this program, so no text field,
 * other page or other program takes a dragged card's id as text.
 */
export const CARD_DRAG_TYPE = 'application/x-qorvane-card';

/** The hint that a focused card can be moved from the keyboard. */
export const REORDER_HINT = 'Alt+화살표로 순서 변경';

/** What the live region says after a card moved from the keyboard: its new place, counted from 1. */
export const movedTo = (place: number) => `${place}번째로 이동`;

/** Marks a card element; drops of a card anywhere else are refused. */
const CARD_MARK = 'data-reorder-card';

export interface ReorderOptions {
  /** Whether the cards can be moved now (edit mode, arrange mode). */
  enabled: boolean;
  /** Ids of the drawn cards, in display order. */
  ids: readonly string[];
  /** Moves card `moved` into the place of card `target`. */
  onMove(moved: string, target: string): void;
  /** Id of the hint element that the cards refer to. */
  hintId: string;
  /**
   * How the cards follow each other: along rows (a grid, the default) or down
   * columns (a column flow, where the next card is the one below).
   */
  flow?: Flow;
  /** Cards per row of a grid, for Alt+Up/Down where the page has no layout to go by. */
  columns?: number;
}

type DragHandler = (e: JSX.TargetedDragEvent<HTMLElement>) => void;

/** What one card element gets from the grid. */
export interface ReorderAttributes {
  draggable: boolean;
  tabIndex?: number;
  role?: 'group';
  'aria-label'?: string;
  onFocus?: (e: JSX.TargetedFocusEvent<HTMLElement>) => void;
  onBlur?: (e: JSX.TargetedFocusEvent<HTMLElement>) => void;
  'aria-describedby'?: string;
  'data-reorder-card'?: string;
  onDragStart?: DragHandler;
  onDragEnter?: DragHandler;
  onDragOver?: DragHandler;
  onDragLeave?: DragHandler;
  onDrop?: DragHandler;
  onDragEnd?: DragHandler;
  onKeyDown?: (e: JSX.TargetedKeyboardEvent<HTMLElement>) => void;
}

export interface Reorder {
  /** The card that a drag is over (to be highlighted), or null. */
  dropTarget: string | null;
  /**
   * The attributes of one card, named `name` for assistive technology: drag and
   * key handlers while enabled, not draggable otherwise.
   */
  cardProps(id: string, name?: string): ReorderAttributes;
  /**
   * The hint the cards refer to and the live region that tells where a moved card
   * went, drawn once before the grid while enabled. The hint is in sight while a
   * card has the focus.
   */
  hint: JSX.Element | null;
}

const VISUALLY_HIDDEN: JSX.CSSProperties = {
  position: 'absolute',
  width: '1px',
  height: '1px',
  margin: '-1px',
  padding: '0',
  border: '0',
  overflow: 'hidden',
  clip: 'rect(0 0 0 0)',
  whiteSpace: 'nowrap',
};

/**
 * The hint in sight: fixed at the window's lower left corner, so that showing it
 * moves no card (a press on a card focuses it as a drag begins).
 */
const SHOWN_HINT: JSX.CSSProperties = {
  position: 'fixed',
  left: '16px',
  bottom: '16px',
  zIndex: 90,
  padding: '6px 10px',
  borderRadius: '8px',
  border: '1px solid var(--line)',
  background: 'var(--bg-2)',
  color: 'var(--text-dim)',
  fontSize: '12px',
  pointerEvents: 'none',
};

/** Whether a drag carries a card of this program. */
export function carriesCard(e: DragEvent): boolean {
  const types = e.dataTransfer?.types;
  return !!types && Array.from(types).includes(CARD_DRAG_TYPE);
}

export type Direction = 'left' | 'right' | 'up' | 'down';

const DIRECTIONS: Record<string, Direction> = { ArrowLeft: 'left', ArrowRight: 'right', ArrowUp: 'up', ArrowDown: 'down' };

/** The direction an Alt+arrow key moves a card in, or undefined for a key that moves nothing. */
export function reorderDirection(e: Pick<KeyboardEvent, 'key' | 'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey'>): Direction | undefined {
  if (!e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return undefined;
  return DIRECTIONS[e.key];
}

/** Where a card is drawn, in page pixels. */
export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

const overlaps = (a0: number, a1: number, b0: number, b1: number) => a0 < b1 && b0 < a1;

export type Flow = 'rows' | 'columns';

/**
 * The card the one at `from` moves onto for an arrow in `dir`, as the cards are
 * drawn. Along the flow (left and right in rows, up and down in columns) that is
 * the card one place back or on in the list. Across it, the nearest card whose
 * middle lies beyond the card's edge that way, in the same column (or row)
 * first. Cards without a layout (nothing drawn yet) go across by `columns`
 * places. -1 when there is no such card.
 */
export function cardInDirection(boxes: readonly Box[], from: number, dir: Direction, flow: Flow = 'rows', columns = 1): number {
  const me = boxes[from];
  if (!me) return -1;
  const horizontal = dir === 'left' || dir === 'right';
  const sign = dir === 'left' || dir === 'up' ? -1 : 1;
  const within = (to: number) => (to >= 0 && to < boxes.length ? to : -1);
  if (horizontal === (flow === 'rows')) return within(from + sign);
  if (boxes.every((b) => b.width === 0 && b.height === 0))
    return flow === 'rows' ? within(from + sign * Math.max(1, Math.floor(columns))) : -1;
  const mid = (b: Box) =>
    horizontal ? { main: b.left + b.width / 2, cross: b.top + b.height / 2 } : { main: b.top + b.height / 2, cross: b.left + b.width / 2 };
  const here = mid(me);
  const reach = (horizontal ? me.width : me.height) / 2;
  const sameLine = (b: Box) =>
    horizontal
      ? overlaps(b.top, b.top + b.height, me.top, me.top + me.height)
      : overlaps(b.left, b.left + b.width, me.left, me.left + me.width);
  let best = -1;
  let bestScore: [number, number, number] | undefined;
  boxes.forEach((b, i) => {
    if (i === from || (b.width === 0 && b.height === 0)) return;
    const m = mid(b);
    const ahead = (m.main - here.main) * sign;
    if (ahead <= reach) return;
    const score: [number, number, number] = [sameLine(b) ? 0 : 1, ahead, Math.abs(m.cross - here.cross)];
    // Compared in turn: same line first, then the nearer ahead, then the nearer across.
    const diff = bestScore ? score[0] - bestScore[0] || score[1] - bestScore[1] || score[2] - bestScore[2] : -1;
    if (diff < 0) {
      best = i;
      bestScore = score;
    }
  });
  return best;
}

/**
 * Where the cards of one grid (those referring to `hintId`) are drawn, in the
 * order of `ids`; a card not found counts as not drawn.
 */
function drawnBoxes(doc: Document, hintId: string, ids: readonly string[]): Box[] {
  const byId = new Map<string, Box>();
  for (const el of Array.from(doc.querySelectorAll<HTMLElement>(`[${CARD_MARK}]`))) {
    if (el.getAttribute('aria-describedby') !== hintId) continue;
    const id = el.getAttribute(CARD_MARK)!;
    if (byId.has(id)) continue;
    const r = el.getBoundingClientRect();
    byId.set(id, { left: r.left, top: r.top, width: r.width, height: r.height });
  }
  return ids.map((id) => byId.get(id) ?? { left: 0, top: 0, width: 0, height: 0 });
}

/**
 * Drag-and-drop and keyboard reordering for one grid of cards. The handlers read
 * the options of the latest drawing, so a card that is not drawn again (a memoised
 * card) still moves with the current order.
 */
export function useReorder(options: ReorderOptions): Reorder {
  const latest = useRef(options);
  latest.current = options;
  const source = useRef<string | null>(null);
  const [over, setOver] = useState<string | null>(null);
  const refocus = useRef<HTMLElement | null>(null);
  const [cardFocused, setCardFocused] = useState(false);
  const [said, setSaid] = useState('');

  // A card moved from the keyboard keeps the focus after the grid is drawn anew.
  useLayoutEffect(() => {
    const el = refocus.current;
    refocus.current = null;
    if (el && el.isConnected && el.ownerDocument.activeElement !== el) el.focus();
  });

  // A card dropped outside the cards lands nowhere: refused before any text field
  // or other target sees it.
  useEffect(() => {
    const refuse = (e: DragEvent) => {
      if (!carriesCard(e)) return;
      if (e.target instanceof Element && e.target.closest(`[${CARD_MARK}]`)) return;
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = 'none';
    };
    document.addEventListener('dragover', refuse, true);
    document.addEventListener('drop', refuse, true);
    return () => {
      document.removeEventListener('dragover', refuse, true);
      document.removeEventListener('drop', refuse, true);
    };
  }, []);

  const clear = () => {
    source.current = null;
    setOver(null);
  };

  const cardProps = (id: string, name?: string): ReorderAttributes => {
    if (!options.enabled) return { draggable: false };
    return {
      draggable: true,
      tabIndex: 0,
      role: 'group' as const,
      ...(name !== undefined ? { 'aria-label': name } : {}),
      'aria-describedby': options.hintId,
      [CARD_MARK]: id,
      onFocus: (e) => {
        if (e.target === e.currentTarget) setCardFocused(true);
      },
      onBlur: (e) => {
        if (e.target === e.currentTarget) setCardFocused(false);
      },
      onDragStart: (e) => {
        // Only the card itself: a text selection dragged out of a field inside is no card.
        if (!latest.current.enabled || e.target !== e.currentTarget) {
          if (e.target === e.currentTarget) e.preventDefault();
          return;
        }
        source.current = id;
        if (e.dataTransfer) {
          e.dataTransfer.effectAllowed = 'move';
          e.dataTransfer.setData(CARD_DRAG_TYPE, id);
        }
      },
      onDragEnter: (e) => {
        if (!latest.current.enabled || source.current === null) return;
        e.preventDefault();
        setOver(id);
      },
      onDragOver: (e) => {
        // Accepting a drop means cancelling the default of dragover.
        if (!latest.current.enabled || source.current === null) return;
        e.preventDefault();
        if (e.dataTransfer) e.dataTransfer.dropEffect = 'move';
        setOver(id);
      },
      onDragLeave: (e) => {
        // Moving onto an element inside the card is no leaving.
        const to = e.relatedTarget;
        if (to instanceof Node && e.currentTarget.contains(to)) return;
        setOver((o) => (o === id ? null : o));
      },
      onDrop: (e) => {
        if (!latest.current.enabled) return;
        e.preventDefault();
        const from = source.current;
        clear();
        if (from !== null) latest.current.onMove(from, id);
      },
      onDragEnd: clear,
      onKeyDown: (e) => {
        // Keys typed in a field inside the card are the field's.
        if (!latest.current.enabled || e.target !== e.currentTarget) return;
        const dir = reorderDirection(e);
        if (!dir) return;
        // Also at either end: Alt+Left must not go back in the page history.
        e.preventDefault();
        const { ids, hintId, flow, columns } = latest.current;
        const i = ids.indexOf(id);
        if (i < 0) return;
        const j = cardInDirection(drawnBoxes(e.currentTarget.ownerDocument, hintId, ids), i, dir, flow, columns);
        if (j < 0) return;
        refocus.current = e.currentTarget;
        latest.current.onMove(id, ids[j]);
        // The moved card takes the target's place. A repeated text is said again
        // only when it differs, hence the trailing space that comes and goes.
        const text = movedTo(j + 1);
        setSaid((prev) => (prev === text ? `${text}\u00a0` : text));
      },
    };
  };

  const hint = options.enabled ? (
    <>
      <span id={options.hintId} class="reorder-hint" style={cardFocused ? SHOWN_HINT : VISUALLY_HIDDEN}>
        {REORDER_HINT}
      </span>
      <span role="status" class="reorder-said" style={VISUALLY_HIDDEN}>
        {said}
      </span>
    </>
  ) : null;

  return { dropTarget: options.enabled ? over : null, cardProps, hint };
}
