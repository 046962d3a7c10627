// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultOverlayConfig } from '../../model';
import type { DesktopBridge, OverlayStatus } from '../bridge';
import { HOTKEY_MESSAGES, XWAYLAND_NOTE } from './HotkeySetting';
import { NO_COMPOSITOR_NOTE, OverlaySettingsDialog } from './OverlaySettingsDialog';
import { OVERLAY_STATUS_INTERVAL_MS, askOverlayStatus, decodeOverlayStatus } from './overlayStatus';

type Win = { desktop?: Partial<DesktopBridge> };

const status = (over: Partial<OverlayStatus> = {}): OverlayStatus => ({ compositor: true, hotkey: 'ok', xwayland: false, ...over });

describe('decoding what the shell says of the overlay', () => {
  it.each([
    { answer: { compositor: true, hotkey: 'ok', xwayland: false } },
    { answer: { compositor: false, hotkey: 'taken', xwayland: true } },
    { answer: { compositor: true, hotkey: 'off', xwayland: false } },
    { answer: { compositor: false, hotkey: 'unavailable', xwayland: false } },
  ])('takes $answer as it is', ({ answer }) => {
    expect(decodeOverlayStatus(answer)).toStrictEqual(answer);
  });

  it('ignores members it does not know', () => {
    expect(decodeOverlayStatus({ compositor: false, hotkey: 'ok', xwayland: true, later: 1 })).toStrictEqual({
      compositor: false,
      hotkey: 'ok',
      xwayland: true,
    });
  });

  it.each([
    { what: 'nothing', answer: undefined },
    { what: 'null', answer: null },
    { what: 'a text', answer: '{"compositor":true,"hotkey":"ok","xwayland":false}' },
    { what: 'a list', answer: [true, 'ok', false] },
    { what: 'an empty object', answer: {} },
    { what: 'no compositor member', answer: { hotkey: 'ok', xwayland: false } },
    { what: 'no key member', answer: { compositor: true, xwayland: false } },
    { what: 'no XWayland member', answer: { compositor: true, hotkey: 'ok' } },
    { what: 'a compositor of 0', answer: { compositor: 0, hotkey: 'ok', xwayland: false } },
    { what: 'a compositor of "false"', answer: { compositor: 'false', hotkey: 'ok', xwayland: false } },
    { what: 'an XWayland of 1', answer: { compositor: true, hotkey: 'ok', xwayland: 1 } },
    { what: 'an XWayland of null', answer: { compositor: true, hotkey: 'ok', xwayland: null } },
    { what: 'an unknown key state', answer: { compositor: true, hotkey: 'held', xwayland: false } },
    { what: 'a key state in capitals', answer: { compositor: true, hotkey: 'TAKEN', xwayland: false } },
    { what: 'a key state as an object', answer: { compositor: true, hotkey: { status: 'ok' }, xwayland: false } },
  ])('counts $what as unknown', ({ answer }) => {
    expect(decodeOverlayStatus(answer)).toBeUndefined();
  });

  it.each([
    { what: 'no bridge', bridge: undefined },
    { what: 'a bridge without the question', bridge: { isDesktop: true as const } },
    { what: 'a refused question', bridge: { getOverlayStatus: () => Promise.reject(new Error('no')) } },
    {
      what: 'a question that throws',
      bridge: {
        getOverlayStatus: () => {
          throw new Error('gone');
        },
      },
    },
    { what: 'a malformed answer', bridge: { getOverlayStatus: () => Promise.resolve({ compositor: 'yes' } as unknown as OverlayStatus) } },
  ])('asking gives unknown with $what, never a failure', async ({ bridge }) => {
    await expect(askOverlayStatus(bridge as Partial<DesktopBridge> | undefined)).resolves.toBeUndefined();
  });

  it('asking gives the decoded answer', async () => {
    await expect(askOverlayStatus({ getOverlayStatus: () => Promise.resolve(status({ hotkey: 'taken' })) })).resolves.toStrictEqual(
      status({ hotkey: 'taken' }),
    );
  });
});

/**
 * A shell whose answers the test gives one by one: every question waits until
 * `answer` (or `fail`) settles the oldest one still open.
 */
function shell(hotkey: 'ok' | 'taken' = 'ok') {
  const open: { resolve(v: unknown): void; reject(e: unknown): void }[] = [];
  const bridge = {
    isDesktop: true as const,
    setOverlayHotkey: vi.fn(() => Promise.resolve({ status: hotkey })),
    getOverlayStatus: vi.fn(() => new Promise<OverlayStatus>((resolve, reject) => open.push({ resolve, reject }))),
  };
  (window as unknown as Win).desktop = bridge;
  const settle = async (how: (q: (typeof open)[number]) => void) => {
    const q = open.shift();
    if (!q) throw new Error('no question is open');
    await act(async () => {
      how(q);
      // The answer goes through a few promise steps before the view hears it.
      for (let step = 0; step < 10; step++) await Promise.resolve();
    });
  };
  return {
    bridge,
    pending: () => open.length,
    answer: (value: unknown) => settle((q) => q.resolve(value)),
    fail: () => settle((q) => q.reject(new Error('refused'))),
  };
}

/** Moves the fake clock on, letting answers and redraws happen on the way. */
const wait = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

const noteShown = () => screen.queryByText(NO_COMPOSITOR_NOTE) !== null;
const xwaylandShown = () => screen.queryByText(XWAYLAND_NOTE) !== null;
const keyMessage = () => document.querySelector('.hotkey-message')?.textContent ?? null;

function openDialog(props: { overlayEnabled?: boolean; hotkeyStatus?: 'ok' | 'taken' } = {}) {
  return render(
    <OverlaySettingsDialog
      config={defaultOverlayConfig()}
      overlayEnabled={props.overlayEnabled ?? true}
      hotkeyStatus={props.hotkeyStatus}
      onChange={vi.fn()}
      onClose={vi.fn()}
    />,
  );
}

describe('the overlay settings asking the shell', { timeout: 30_000 }, () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  });
  afterEach(() => {
    cleanup();
    delete (window as unknown as Win).desktop;
    vi.useRealTimers();
  });

  it('asks on opening, then every few seconds after each answer, one question at a time, and stops on closing', async () => {
    const s = shell();
    const view = openDialog();
    expect(s.bridge.getOverlayStatus).toHaveBeenCalledTimes(1);

    // No second question while the first is unanswered, however long it takes.
    await wait(OVERLAY_STATUS_INTERVAL_MS * 4);
    expect(s.bridge.getOverlayStatus).toHaveBeenCalledTimes(1);

    await s.answer(status());
    await wait(OVERLAY_STATUS_INTERVAL_MS - 1);
    expect(s.bridge.getOverlayStatus).toHaveBeenCalledTimes(1);
    await wait(1);
    expect(s.bridge.getOverlayStatus).toHaveBeenCalledTimes(2);

    // A refused question is asked again just the same.
    await s.fail();
    await wait(OVERLAY_STATUS_INTERVAL_MS);
    expect(s.bridge.getOverlayStatus).toHaveBeenCalledTimes(3);
    await s.answer(status());

    view.unmount();
    await wait(OVERLAY_STATUS_INTERVAL_MS * 5);
    expect(s.bridge.getOverlayStatus).toHaveBeenCalledTimes(3);
  });

  it('drops an answer that arrives after closing, and asks afresh at the next opening', async () => {
    const s = shell();
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      openDialog().unmount();
      await s.answer(status({ compositor: false }));
      await wait(OVERLAY_STATUS_INTERVAL_MS * 2);
      expect(s.bridge.getOverlayStatus).toHaveBeenCalledTimes(1);
      expect(errors).not.toHaveBeenCalled();

      openDialog();
      expect(s.bridge.getOverlayStatus).toHaveBeenCalledTimes(2);
      expect(noteShown()).toBe(false);
      await s.answer(status({ compositor: false }));
      expect(noteShown()).toBe(true);
    } finally {
      errors.mockRestore();
    }
  });

  it('asks nothing without a shell that answers the question, and shows no note', async () => {
    const setOverlayHotkey = vi.fn(() => Promise.resolve({ status: 'ok' as const }));
    (window as unknown as Win).desktop = { isDesktop: true, setOverlayHotkey };
    openDialog();
    await wait(OVERLAY_STATUS_INTERVAL_MS * 3);
    expect([noteShown(), xwaylandShown()]).toEqual([false, false]);
    expect(document.querySelector('.hotkey-setting')).not.toBeNull();
  });

  it.each([
    { what: 'with a compositor on X11', answer: status(), note: false, xwayland: false },
    { what: 'without a compositor', answer: status({ compositor: false }), note: true, xwayland: false },
    { what: 'on XWayland', answer: status({ xwayland: true }), note: false, xwayland: true },
    { what: 'on XWayland without a compositor', answer: status({ compositor: false, xwayland: true }), note: true, xwayland: true },
    { what: 'a malformed answer', answer: { compositor: 0, hotkey: 'ok', xwayland: 1 }, note: false, xwayland: false },
    { what: 'a compositor of "false"', answer: { compositor: 'false', hotkey: 'ok', xwayland: 'true' }, note: false, xwayland: false },
  ])('notes $what: compositor note $note, XWayland note $xwayland', async ({ answer, note, xwayland }) => {
    const s = shell();
    openDialog();
    expect([noteShown(), xwaylandShown()]).toEqual([false, false]);
    await s.answer(answer);
    expect([noteShown(), xwaylandShown()]).toEqual([note, xwayland]);
  });

  it('puts the XWayland note beside the key setting', async () => {
    const s = shell();
    openDialog();
    await s.answer(status({ xwayland: true }));
    expect(document.querySelector('.hotkey-setting')!.contains(screen.getByText(XWAYLAND_NOTE))).toBe(true);
  });

  it('follows a compositor that stops and starts while the dialog is open; a refused question hides the note', async () => {
    const s = shell();
    openDialog();
    await s.answer(status());
    expect(noteShown()).toBe(false);
    await wait(OVERLAY_STATUS_INTERVAL_MS);
    await s.answer(status({ compositor: false }));
    expect(noteShown()).toBe(true);
    await wait(OVERLAY_STATUS_INTERVAL_MS);
    await s.fail();
    expect(noteShown()).toBe(false);
    await wait(OVERLAY_STATUS_INTERVAL_MS);
    await s.answer(status({ compositor: false }));
    expect(noteShown()).toBe(true);
    await wait(OVERLAY_STATUS_INTERVAL_MS);
    await s.answer(status({ compositor: true }));
    expect(noteShown()).toBe(false);
  });

  it('on its own, shows the key as taken or free as the answers say, without reopening', async () => {
    const s = shell();
    openDialog({ hotkeyStatus: 'taken' });
    expect(keyMessage()).toBe(HOTKEY_MESSAGES.taken);
    await s.answer(status({ hotkey: 'taken' }));
    expect(keyMessage()).toBe(HOTKEY_MESSAGES.taken);
    await wait(OVERLAY_STATUS_INTERVAL_MS);
    await s.answer(status({ hotkey: 'ok' }));
    expect(keyMessage()).toBeNull();
    await wait(OVERLAY_STATUS_INTERVAL_MS);
    await s.answer(status({ hotkey: 'taken' }));
    expect(keyMessage()).toBe(HOTKEY_MESSAGES.taken);
  });
});
