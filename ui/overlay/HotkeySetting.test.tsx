// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultOverlayConfig } from '../../model';
import type { DesktopBridge } from '../bridge';
import type { HotkeyStatus } from '../main-bridge';
import { HOTKEY_MESSAGES, HotkeySetting, reservedMessage } from './HotkeySetting';
import { OverlaySettingsDialog } from './OverlaySettingsDialog';

type Win = { desktop?: Partial<DesktopBridge> };

/** A desktop shell that can hold keys; the setting itself must never ask it to. */
function desktop() {
  const bridge = { isDesktop: true as const, setOverlayHotkey: vi.fn(() => Promise.resolve({ status: 'ok' as const })) };
  (window as unknown as Win).desktop = bridge;
  return bridge;
}

afterEach(() => {
  cleanup();
  delete (window as unknown as Win).desktop;
});

const comboButton = () => document.querySelector<HTMLButtonElement>('.hotkey-combo')!;
const message = () => document.querySelector('.hotkey-message')?.textContent ?? null;

describe('the overlay key setting', () => {
  it('is not shown in a plain browser', () => {
    render(<HotkeySetting stored="Ctrl+Shift+F10" overlayEnabled onChange={vi.fn()} />);
    expect(document.querySelector('.hotkey-setting')).toBeNull();
  });

  it('records the next allowed combination and leaves sending it to the main screen', () => {
    const bridge = desktop();
    const onChange = vi.fn();
    render(<HotkeySetting stored="Ctrl+Shift+F10" overlayEnabled onChange={onChange} />);
    expect(comboButton().textContent).toBe('Ctrl+Shift+F10');
    fireEvent.click(comboButton());
    expect(comboButton().textContent).toBe('새 조합을 누르세요…');
    fireEvent.keyDown(comboButton(), { code: 'ControlLeft', key: 'Control', ctrlKey: true });
    expect(comboButton().textContent).toBe('새 조합을 누르세요…');
    fireEvent.keyDown(comboButton(), { code: 'KeyK', key: 'k', ctrlKey: true, altKey: true });
    expect(onChange).toHaveBeenCalledExactlyOnceWith({ hotkey: 'Ctrl+Alt+K' });
    expect(bridge.setOverlayHotkey).not.toHaveBeenCalled();
  });

  it.each([
    { what: 'a plain letter', press: { code: 'KeyA', key: 'a' }, says: HOTKEY_MESSAGES.refused },
    { what: 'copy', press: { code: 'KeyC', key: 'c', ctrlKey: true }, says: reservedMessage('Ctrl+C') },
    { what: 'paste', press: { code: 'KeyV', key: 'v', ctrlKey: true }, says: reservedMessage('Ctrl+V') },
    { what: 'close a window', press: { code: 'F4', key: 'F4', altKey: true }, says: reservedMessage('Alt+F4') },
    { what: 'lock the screen', press: { code: 'KeyL', key: 'l', metaKey: true }, says: reservedMessage('Super+L') },
  ])('refuses $what with its reason and keeps recording', ({ press, says }) => {
    desktop();
    const onChange = vi.fn();
    render(<HotkeySetting stored="Ctrl+Shift+F10" overlayEnabled onChange={onChange} />);
    fireEvent.click(comboButton());
    fireEvent.keyDown(comboButton(), press);
    expect(onChange).not.toHaveBeenCalled();
    expect(message()).toBe(says);
    expect(comboButton().textContent).toBe('새 조합을 누르세요…');
    // The next allowed press is taken and the reason goes.
    fireEvent.keyDown(comboButton(), { code: 'F9', key: 'F9', ctrlKey: true });
    expect(onChange).toHaveBeenCalledExactlyOnceWith({ hotkey: 'Ctrl+F9' });
    expect(message()).toBeNull();
  });

  it.each<{ status: HotkeyStatus | undefined; overlayEnabled: boolean; says: string | null }>([
    { status: 'taken', overlayEnabled: true, says: HOTKEY_MESSAGES.taken },
    { status: 'unavailable', overlayEnabled: true, says: HOTKEY_MESSAGES.unavailable },
    { status: 'ok', overlayEnabled: true, says: null },
    { status: undefined, overlayEnabled: true, says: null },
    { status: undefined, overlayEnabled: false, says: HOTKEY_MESSAGES.overlayOff },
    // An answer about the key held before the overlay went off no longer applies.
    { status: 'taken', overlayEnabled: false, says: HOTKEY_MESSAGES.overlayOff },
  ])('shows the shell answer $status with the overlay on: $overlayEnabled', ({ status, overlayEnabled, says }) => {
    desktop();
    render(<HotkeySetting stored="Ctrl+Shift+F10" overlayEnabled={overlayEnabled} shellStatus={status} onChange={vi.fn()} />);
    expect(message()).toBe(says);
  });

  it('turns the key off and back to the default', () => {
    desktop();
    const onChange = vi.fn();
    const view = render(<HotkeySetting stored="Alt+F5" overlayEnabled onChange={onChange} />);
    fireEvent.click(screen.getByText('끄기'));
    expect(onChange).toHaveBeenLastCalledWith({ hotkey: '' });
    view.rerender(<HotkeySetting stored="" overlayEnabled onChange={onChange} />);
    expect(comboButton().textContent).toBe('끔');
    fireEvent.click(screen.getByText('기본'));
    expect(onChange).toHaveBeenLastCalledWith({ hotkey: 'Ctrl+Shift+F10' });
  });

  it.each([42, 'Ctrl+C', 'Alt+F4'])('shows the unreadable or refused stored key %j as the default', (stored) => {
    desktop();
    render(<HotkeySetting stored={stored} overlayEnabled onChange={vi.fn()} />);
    expect(comboButton().textContent).toBe('Ctrl+Shift+F10');
  });

  it('Tab while recording ends the recording and is not taken as a key', () => {
    desktop();
    const onChange = vi.fn();
    render(<HotkeySetting stored="Ctrl+Shift+F10" overlayEnabled onChange={onChange} />);
    fireEvent.click(comboButton());
    expect(fireEvent.keyDown(comboButton(), { code: 'Tab', key: 'Tab' })).toBe(true);
    expect(comboButton().textContent).toBe('Ctrl+Shift+F10');
    expect(message()).toBeNull();
  });
});

describe('Escape in the overlay settings dialog', () => {
  it('cancels a recording without closing the dialog; the next Escape closes it', () => {
    desktop();
    const onChange = vi.fn();
    const onClose = vi.fn();
    render(<OverlaySettingsDialog config={defaultOverlayConfig()} overlayEnabled onChange={onChange} onClose={onClose} />);
    comboButton().focus();
    fireEvent.click(comboButton());
    expect(comboButton().textContent).toBe('새 조합을 누르세요…');
    fireEvent.keyDown(comboButton(), { key: 'Escape', code: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
    expect(comboButton().textContent).toBe('Ctrl+Shift+F10');
    expect(document.querySelector('[role="dialog"]')).not.toBeNull();
    fireEvent.keyDown(comboButton(), { key: 'Escape', code: 'Escape' });
    expect(onClose).toHaveBeenCalledOnce();
    expect(onChange).not.toHaveBeenCalled();
  });
});
