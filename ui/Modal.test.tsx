// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DIALOG_OPEN, DialogBox } from './DialogBox';
import { Modal } from './Modal';

afterEach(cleanup);

/** Lets the redraw that closed a dialog finish, and the focus return after it. */
const settle = () => new Promise<void>((ok) => setTimeout(ok, 0));

const key = (k: string, shift = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key: k, shiftKey: shift });
const active = () => (document.activeElement as HTMLElement | null)?.textContent ?? null;

/** A page with an opener button, a dialog over it and, inside, a second opener for a stacked dialog. */
function Page({ onOuterClose, stackedAsModal }: { onOuterClose?: () => void; stackedAsModal: boolean }) {
  const [outer, setOuter] = useState(false);
  const [inner, setInner] = useState(false);
  const closeOuter = () => {
    onOuterClose?.();
    setOuter(false);
  };
  const innerDialog = !inner ? undefined : stackedAsModal ? (
    <Modal narrow labelledBy="inner-title" onClose={() => setInner(false)}>
      <h2 id="inner-title">안쪽</h2>
      <button type="button">안1</button>
      <button type="button">안2</button>
    </Modal>
  ) : (
    <DialogBox labelledBy="inner-title" onEscape={() => setInner(false)}>
      <h3 id="inner-title">안쪽</h3>
      <button type="button">안1</button>
      <button type="button">안2</button>
    </DialogBox>
  );
  return (
    <div>
      <button type="button" onClick={() => setOuter(true)}>
        열기
      </button>
      {outer && (
        <Modal labelledBy="outer-title" onClose={closeOuter} stacked={innerDialog}>
          <h2 id="outer-title">바깥</h2>
          <p>글</p>
          <button type="button" disabled>
            꺼짐
          </button>
          <input type="file" hidden />
          <button type="button">첫째</button>
          <button type="button" onClick={() => setInner(true)}>
            둘째
          </button>
          <select aria-label="셋째">
            <option>1</option>
          </select>
        </Modal>
      )}
    </div>
  );
}

function openOuter(props: Partial<Parameters<typeof Page>[0]> = {}) {
  render(<Page stackedAsModal {...props} />);
  const opener = screen.getByRole('button', { name: '열기' });
  opener.focus();
  fireEvent.click(opener);
  return opener;
}

describe('dialogs and the keyboard', () => {
  it('are modal dialogs named by their headings', () => {
    openOuter();
    fireEvent.click(screen.getByRole('button', { name: '둘째' }));
    for (const name of ['바깥', '안쪽']) {
      const dialog = screen.getByRole('dialog', { name });
      expect(dialog.getAttribute('aria-modal')).toBe('true');
    }
  });

  it('take the focus to their first control when they open, skipping disabled and hidden ones', () => {
    openOuter();
    expect(active()).toBe('첫째');
  });

  it.each([
    { from: '셋째', shift: false, to: '첫째', what: 'Tab on the last control wraps to the first' },
    { from: '첫째', shift: true, to: '셋째', what: 'Shift+Tab on the first wraps to the last' },
  ])('$what', ({ from, shift, to }) => {
    openOuter();
    const start = from === '셋째' ? screen.getByRole('combobox') : screen.getByRole('button', { name: from });
    start.focus();
    key('Tab', shift);
    const now = document.activeElement as HTMLElement;
    expect(now.getAttribute('aria-label') ?? now.textContent).toBe(to);
  });

  it('bring a focus that strayed outside back in on Tab', () => {
    const opener = openOuter();
    opener.focus();
    key('Tab');
    expect(active()).toBe('첫째');
    opener.focus();
    key('Tab', true);
    expect(document.activeElement).toBe(screen.getByRole('combobox'));
  });

  it('close on Escape as on a backdrop click, and give the focus back to the opener', async () => {
    const onOuterClose = vi.fn();
    const opener = openOuter({ onOuterClose });
    key('Escape');
    expect(onOuterClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
    await settle();
    expect(document.activeElement).toBe(opener);
  });

  it.each([{ stackedAsModal: true }, { stackedAsModal: false }])(
    'a stacked dialog (modal: $stackedAsModal) takes the keyboard; Escape closes it alone and focus returns inside the first',
    async ({ stackedAsModal }) => {
      const onOuterClose = vi.fn();
      openOuter({ onOuterClose, stackedAsModal });
      const second = screen.getByRole('button', { name: '둘째' });
      second.focus();
      fireEvent.click(second);
      expect(active()).toBe('안1');
      // Tab stays in the top dialog, even when the focus is in the one beneath.
      key('Tab', true);
      expect(active()).toBe('안2');
      screen.getByRole('button', { name: '첫째' }).focus();
      key('Tab');
      expect(active()).toBe('안1');

      key('Escape');
      expect(screen.queryByRole('dialog', { name: '안쪽' })).toBeNull();
      expect(screen.getByRole('dialog', { name: '바깥' })).toBeTruthy();
      expect(onOuterClose).not.toHaveBeenCalled();
      await settle();
      expect(document.activeElement).toBe(second);
      key('Escape');
      expect(onOuterClose).toHaveBeenCalledTimes(1);
    },
  );
});

describe('dialog backdrops', () => {
  const backdrop = () => document.querySelector('.modal-backdrop') as HTMLElement;
  const box = () => document.querySelector('.modal') as HTMLElement;

  it.each([
    { what: 'pressed and released on the backdrop', down: backdrop, up: backdrop, closes: true },
    { what: 'a text selection dragged from the box onto the backdrop', down: () => box().querySelector('p')!, up: backdrop, closes: false },
    { what: 'pressed on the backdrop and released in the box', down: backdrop, up: () => box().querySelector('p')!, closes: false },
    { what: 'pressed and released in the box', down: () => box().querySelector('p')!, up: () => box().querySelector('p')!, closes: false },
  ])('$what: closes $closes', ({ down, up, closes }) => {
    const onOuterClose = vi.fn();
    openOuter({ onOuterClose });
    const pressAt = down();
    const releaseAt = up();
    fireEvent.mouseDown(pressAt);
    fireEvent.mouseUp(releaseAt);
    // The browser sends the click to the nearest element holding both ends.
    fireEvent.click(pressAt === releaseAt ? releaseAt : backdrop());
    expect(onOuterClose).toHaveBeenCalledTimes(closes ? 1 : 0);
  });

  it('a click on a stacked dialog backdrop closes both dialogs', () => {
    const onOuterClose = vi.fn();
    openOuter({ onOuterClose });
    fireEvent.click(screen.getByRole('button', { name: '둘째' }));
    const inner = document.querySelectorAll('.modal-backdrop')[1] as HTMLElement;
    fireEvent.mouseDown(inner);
    fireEvent.mouseUp(inner);
    fireEvent.click(inner);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(onOuterClose).toHaveBeenCalledTimes(1);
  });
});

describe('the page behind dialogs', () => {
  it('does not scroll while any dialog is open, stacked ones included, and scrolls again once the last closes', () => {
    const locked = () => document.documentElement.classList.contains(DIALOG_OPEN);
    openOuter();
    expect(locked()).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: '둘째' }));
    expect(screen.getByRole('heading', { name: '안쪽' })).toBeTruthy();
    key('Escape');
    expect(locked()).toBe(true);
    key('Escape');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(locked()).toBe(false);
  });
});
