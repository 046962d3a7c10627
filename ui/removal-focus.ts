// Where the focus goes after a row or card is deleted: the deleted element took
// the focus with it, which would leave the keyboard user at the top of the page.
// The focus moves to the element that now holds the deleted one's place (the
// next one, or the new last one), or to a fallback when none is left.
import { useLayoutEffect, useRef } from 'preact/hooks';
import { focusableIn } from './DialogBox';

/** Focuses an element, or the first control inside it when it takes no focus itself. */
export function focusInto(el: HTMLElement | null | undefined): boolean {
  if (!el) return false;
  const target = el.tabIndex >= 0 || el.matches('button, input, select, textarea, a[href]') ? el : focusableIn(el)[0];
  if (!target) return false;
  target.focus();
  return document.activeElement === target;
}

/**
 * Returns `removed(index)`, to be called when the item at `index` of the list is
 * deleted. After the next drawing the focus goes to the item then at `index`
 * (the last one when the deleted one was last), found inside `list` by
 * `itemSelector`; when no item is left, to what `fallback` names.
 */
export function useRemovalFocus(
  list: { current: HTMLElement | null },
  itemSelector: string,
  fallback: () => HTMLElement | null | undefined,
): (index: number) => void {
  const pending = useRef<number | null>(null);
  const latest = useRef(fallback);
  latest.current = fallback;
  useLayoutEffect(() => {
    const at = pending.current;
    if (at === null) return;
    pending.current = null;
    const items = list.current ? Array.from(list.current.querySelectorAll<HTMLElement>(itemSelector)) : [];
    if (items.length > 0 && focusInto(items[Math.min(at, items.length - 1)])) return;
    focusInto(latest.current());
  });
  return (index: number) => {
    pending.current = index;
  };
}
