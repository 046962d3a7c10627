import type { ComponentChildren, JSX } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

// The keyboard and focus rules that every dialog shares: focus moves into a dialog
// when it opens, Tab and Shift+Tab stay inside the topmost open dialog, Escape closes
// the topmost one, and when a dialog goes away focus returns to the control that
// opened it. Dialogs stack (the overlay settings above the settings, the target
// picker above the edit dialog); only the top of the stack answers the keyboard.

interface OpenDialog {
  box: HTMLElement;
  escape: () => void;
}

const stack: OpenDialog[] = [];

/**
 * Marks a control that takes Escape for itself while it has the focus (the
 * overlay key while it records a combination): Escape then goes to the control,
 * and the dialog stays open.
 */
export const OWNS_ESCAPE = 'data-owns-escape';

/** The root element's class while any dialog is open: the page behind it does not scroll. */
export const DIALOG_OPEN = 'dialog-open';

const FOCUSABLE = ['button', 'a[href]', 'input:not([type="hidden"])', 'select', 'textarea', '[tabindex]:not([tabindex="-1"])'].join(',');

/** The controls inside `box` that Tab visits, in document order. */
export function focusableIn(box: HTMLElement): HTMLElement[] {
  return Array.from(box.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) =>
      !(el as HTMLButtonElement).disabled &&
      el.tabIndex >= 0 &&
      !el.closest('[hidden], [inert]') &&
      getComputedStyle(el).visibility !== 'hidden' &&
      getComputedStyle(el).display !== 'none',
  );
}

function onKeyDown(e: KeyboardEvent) {
  const top = stack[stack.length - 1];
  if (!top || e.defaultPrevented || e.isComposing) return;
  if (e.key === 'Escape') {
    if (e.target instanceof Element && e.target.closest(`[${OWNS_ESCAPE}]`)) return;
    e.preventDefault();
    e.stopPropagation();
    top.escape();
    return;
  }
  if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey) return;
  const controls = focusableIn(top.box);
  const active = document.activeElement;
  const first = controls[0];
  const last = controls[controls.length - 1];
  if (!first) {
    e.preventDefault();
    top.box.focus();
    return;
  }
  const inside = active instanceof HTMLElement && top.box.contains(active) && active !== top.box;
  if (!inside) {
    e.preventDefault();
    (e.shiftKey ? last : first).focus();
  } else if (e.shiftKey && active === first) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && active === last) {
    e.preventDefault();
    first.focus();
  }
}

/**
 * Makes the element in `ref` an open dialog for as long as the calling component is
 * drawn: focus moves into it, the keyboard keeps to it, Escape calls `onEscape`, and
 * focus goes back to where it was when the dialog closes.
 */
export function useDialogFocus(ref: { current: HTMLElement | null }, onEscape: () => void) {
  const escape = useRef(onEscape);
  escape.current = onEscape;

  useLayoutEffect(() => {
    const box = ref.current;
    if (!box) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const entry: OpenDialog = { box, escape: () => escape.current() };
    if (stack.length === 0) {
      document.addEventListener('keydown', onKeyDown, true);
      document.documentElement.classList.add(DIALOG_OPEN);
    }
    stack.push(entry);
    const first = focusableIn(box)[0];
    (first ?? box).focus();
    return () => {
      const at = stack.indexOf(entry);
      if (at >= 0) stack.splice(at, 1);
      if (stack.length === 0) {
        document.removeEventListener('keydown', onKeyDown, true);
        document.documentElement.classList.remove(DIALOG_OPEN);
      }
      // After the redraw that closes the dialog has finished: the opener may go away
      // in the same redraw (a dialog stacked on another that closes with it).
      queueMicrotask(() => {
        if (!opener || !opener.isConnected) return;
        const now = document.activeElement;
        if (now && now !== document.body && now.isConnected && now !== opener && !box.contains(now)) return;
        opener.focus();
      });
    };
  }, []);
}

interface DialogBoxProps extends Omit<JSX.HTMLAttributes<HTMLDivElement>, 'ref'> {
  /** Id of the heading that names the dialog. */
  labelledBy: string;
  /** Called on Escape while this is the topmost dialog. */
  onEscape: () => void;
  children: ComponentChildren;
}

/** A modal dialog's box: named by its heading, holding the focus while open. */
export function DialogBox({ labelledBy, onEscape, children, ...rest }: DialogBoxProps) {
  const ref = useRef<HTMLDivElement>(null);
  useDialogFocus(ref, onEscape);
  return (
    <div {...rest} ref={ref} role="dialog" aria-modal="true" aria-labelledby={labelledBy} tabIndex={-1}>
      {children}
    </div>
  );
}
