import type { ComponentChildren } from 'preact';

interface ModalProps {
  /** Raised by a click on the dimmed backdrop (never by a click inside the box). */
  onClose: () => void;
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

/** A dialog box centred over the whole window on a dimmed, blurred backdrop. */
export function Modal({ onClose, narrow, class: extra, children, stacked }: ModalProps) {
  return (
    <div class="modal-backdrop" onClick={() => onClose()}>
      <div
        class={['modal', narrow ? 'narrow' : '', extra ?? ''].filter(Boolean).join(' ')}
        role="dialog"
        aria-modal="true"
        onClick={(e) => e.stopPropagation()}
      >
        {children}
      </div>
      {stacked}
    </div>
  );
}
