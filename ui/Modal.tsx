import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import { DialogBox } from './DialogBox';

interface ModalProps {
  /** Raised by a click on the dimmed backdrop (never by a click inside the box) and by Escape. */
  onClose: () => void;
  /** Id of the dialog's heading, which names the dialog. */
  labelledBy: string;
  /** The narrow dialog (at most 420 pixels wide) instead of the ordinary one (560). */
  narrow?: boolean;
  /** Extra class names for the box. */
  class?: string;
  children: ComponentChildren;
  /**
   * Drawn inside the backdrop but outside the box: a dialog stacked above this one.
   * A click on that dialog's own backdrop bubbles on to this backdrop and so closes
   * both.
   */
  stacked?: ComponentChildren;
}

const onBackdrop = (target: EventTarget | null) => target instanceof Element && target.classList.contains('modal-backdrop');

/** A dialog box centred over the whole window on a dimmed, blurred backdrop. */
export function Modal({ onClose, labelledBy, narrow, class: extra, children, stacked }: ModalProps) {
  // A click closes the dialog only when the button went down and came up on a
  // backdrop: a drag that selects text inside the box and ends outside it (or the
  // other way round) is reported as a click on the backdrop, yet is none.
  const pressed = useRef({ down: false, up: false });
  return (
    <div
      class="modal-backdrop"
      onMouseDown={(e) => {
        pressed.current = { down: onBackdrop(e.target), up: false };
      }}
      onMouseUp={(e) => {
        pressed.current.up = onBackdrop(e.target);
      }}
      onClick={(e) => {
        const { down, up } = pressed.current;
        pressed.current = { down: false, up: false };
        if (down && up && onBackdrop(e.target)) onClose();
      }}
    >
      <DialogBox
        class={['modal', narrow ? 'narrow' : '', extra ?? ''].filter(Boolean).join(' ')}
        labelledBy={labelledBy}
        onEscape={onClose}
        onClick={(e) => e.stopPropagation()}
      >
        {children}
      </DialogBox>
      {stacked}
    </div>
  );
}
