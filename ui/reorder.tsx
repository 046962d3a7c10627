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

/** Marks a card element; drops of a card anywhere else are refused. */
const CARD_MARK = 'data-reorder-card';

export interface ReorderOptions {
  /** Whether the cards can be moved now (edit mode, arrange mode). */
  enabled: boolean;
  /** Ids of the drawn cards, in display order. */
  ids: readonly string[];
  /** Moves card `moved` into the place of card `target`. */
  onMove(moved: string, target: string): void;
  /** Id of the hidden hint element that the cards refer to. */
  hintId: string;
}

type DragHandler = (e: JSX.TargetedDragEvent<HTMLElement>) => void;

/** What one card element gets from the grid. */
export interface ReorderAttributes {
  draggable: boolean;
  tabIndex?: number;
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
  /** The attributes of one card: drag and key handlers while enabled, not draggable otherwise. */
  cardProps(id: string): ReorderAttributes;
  /** The hint the cards refer to, drawn once beside the grid while enabled; hidden from sight. */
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

/** Whether a drag carries a card of this program. */
export function carriesCard(e: DragEvent): boolean {
  const types = e.dataTransfer?.types;
  return !!types && Array.from(types).includes(CARD_DRAG_TYPE);
}

/** One place back (-1), one place on (+1), or 0 for a key that moves nothing. */
export function reorderStep(e: Pick<KeyboardEvent, 'key' | 'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey'>): number {
  if (!e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return 0;
  if (e.key === 'ArrowLeft' || e.key === 'ArrowUp') return -1;
  if (e.key === 'ArrowRight' || e.key === 'ArrowDown') return 1;
  return 0;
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

  const cardProps = (id: string): ReorderAttributes => {
    if (!options.enabled) return { draggable: false };
    return {
      draggable: true,
      tabIndex: 0,
      'aria-describedby': options.hintId,
      [CARD_MARK]: id,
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
        const step = reorderStep(e);
        if (step === 0) return;
        // Also at either end: Alt+Left must not go back in the page history.
        e.preventDefault();
        const ids = latest.current.ids;
        const i = ids.indexOf(id);
        const j = i + step;
        if (i < 0 || j < 0 || j >= ids.length) return;
        refocus.current = e.currentTarget;
        latest.current.onMove(id, ids[j]);
      },
    };
  };

  const hint = options.enabled ? (
    <span id={options.hintId} style={VISUALLY_HIDDEN}>
      {REORDER_HINT}
    </span>
  ) : null;

  return { dropTarget: options.enabled ? over : null, cardProps, hint };
}
