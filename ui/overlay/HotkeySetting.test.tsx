// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DesktopBridge, HotkeyReply } from '../bridge';
import { HOTKEY_MESSAGES, HotkeySetting } from './HotkeySetting';

type Win = { desktop?: Partial<DesktopBridge> };

function desktop(answer: (combo: string) => HotkeyReply['status']) {
  const bridge = {
    isDesktop: true as const,
    setOverlayHotkey: vi.fn((combo: string) => Promise.resolve({ status: answer(combo) })),
  };
  (window as unknown as Win).desktop = bridge;
  return bridge;
}

afterEach(() => {
  cleanup();
  delete (window as unknown as Win).desktop;
});

const comboButton = () => document.querySelector<HTMLButtonElement>('.hotkey-combo')!;

describe('the overlay key setting', () => {
  it('is not shown in a plain browser', () => {
    render(<HotkeySetting stored="Ctrl+Shift+F10" overlayEnabled onChange={vi.fn()} />);
    expect(document.body.textContent).toBe('');
  });

  it('records the next combination pressed, and says when another program holds it', async () => {
    const bridge = desktop((combo) => (combo === 'Ctrl+Alt+K' ? 'taken' : 'ok'));
    const onChange = vi.fn();
    render(<HotkeySetting stored="Ctrl+Shift+F10" overlayEnabled onChange={onChange} />);
    expect(comboButton().textContent).toBe('Ctrl+Shift+F10');
    await waitFor(() => expect(bridge.setOverlayHotkey).toHaveBeenCalledWith('Ctrl+Shift+F10'));

    fireEvent.click(comboButton());
    expect(comboButton().textContent).toBe('새 조합을 누르세요…');
    fireEvent.keyDown(comboButton(), { code: 'ControlLeft', ctrlKey: true });
    fireEvent.keyDown(comboButton(), { code: 'KeyA' });
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe(HOTKEY_MESSAGES.refused));
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.keyDown(comboButton(), { code: 'KeyK', ctrlKey: true, altKey: true });
    expect(onChange).toHaveBeenCalledWith({ hotkey: 'Ctrl+Alt+K' });
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe(HOTKEY_MESSAGES.taken));
  });

  it('turns the key off and back to the default', async () => {
    const bridge = desktop(() => 'ok');
    const onChange = vi.fn();
    const view = render(<HotkeySetting stored="Alt+F4" overlayEnabled onChange={onChange} />);
    fireEvent.click(screen.getByText('끄기'));
    expect(onChange).toHaveBeenLastCalledWith({ hotkey: '' });
    await waitFor(() => expect(bridge.setOverlayHotkey).toHaveBeenLastCalledWith(''));
    view.rerender(<HotkeySetting stored="" overlayEnabled onChange={onChange} />);
    expect(comboButton().textContent).toBe('끔');
    fireEvent.click(screen.getByText('기본'));
    expect(onChange).toHaveBeenLastCalledWith({ hotkey: 'Ctrl+Shift+F10' });
  });

  it('holds nothing while the overlay is off, and says it works once it is on', () => {
    const bridge = desktop(() => 'ok');
    render(<HotkeySetting stored="Ctrl+Shift+F10" overlayEnabled={false} onChange={vi.fn()} />);
    expect(bridge.setOverlayHotkey).not.toHaveBeenCalled();
    expect(screen.getByRole('status').textContent).toBe(HOTKEY_MESSAGES.overlayOff);
  });

  it('cancels recording with Escape and shows an unreadable stored key as the default', () => {
    desktop(() => 'ok');
    const onChange = vi.fn();
    render(<HotkeySetting stored={42} overlayEnabled onChange={onChange} />);
    expect(comboButton().textContent).toBe('Ctrl+Shift+F10');
    fireEvent.click(comboButton());
    fireEvent.keyDown(comboButton(), { code: 'Escape' });
    expect(comboButton().textContent).toBe('Ctrl+Shift+F10');
    expect(onChange).not.toHaveBeenCalled();
  });
});
