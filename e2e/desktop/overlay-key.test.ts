// The global overlay key (Ctrl+Shift+F10 unless changed): it hides and shows the
// overlay window without taking the keyboard focus from the window that has it,
// leaves the overlay setting on, and a combination another client holds gives
// the dialog's message instead of a failure; once that client lets it go, the
// open dialog sees the key taken up.
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { KEY } from '../support/documents';
import { BUILD_DIR, Desktop, type Program, type Started, waitFor } from './harness';
import { HOTKEY_MESSAGES } from '../../ui/overlay/HotkeySetting';

describe('the overlay key', () => {
  let desktop: Desktop;
  let program: Program;
  let holder: Started | undefined;

  const overlayVisible = async () => (await program.window('overlay'))?.visible;
  const focused = async () => (await desktop.x('xdotool', ['getwindowfocus'])).trim();
  const storedOverlay = () =>
    program.eval<{ overlayEnabled: boolean; hotkey: unknown }>(
      `const s = JSON.parse(localStorage.getItem(${JSON.stringify(KEY)})).settings; return { overlayEnabled: s.overlayEnabled, hotkey: s.overlay.hotkey };`,
    );

  const start = async () => {
    program = await desktop.launch();
    await program.waitPainted();
  };

  beforeAll(async () => {
    desktop = await Desktop.start();
    await start();
    // The overlay switched on in the settings dialog, as a player does.
    await program.eval(`
      document.querySelector('.gear').click();
      await new Promise((r) => setTimeout(r, 0));
      document.querySelector('[role=switch][aria-label="게임 오버레이"]').click();
      return null;`);
    await waitFor('the overlay window', overlayVisible);
    // Answered once the shell holds the key the page asked for (the same one: kept).
    expect((await program.call('set_overlay_hotkey', { combo: 'Ctrl+Shift+F10' })).value).toEqual({ status: 'ok' });
  });
  afterAll(async () => {
    await holder?.kill();
    await program?.stop();
    await desktop?.close();
  });

  it('hides and shows the overlay window; the focus stays where it was', async () => {
    await waitFor('the main window to have the focus', async () => (await program.window('main'))?.active);
    const before = await focused();

    await desktop.x('xdotool', ['key', 'ctrl+shift+F10']);
    await waitFor('the overlay to hide', async () => (await overlayVisible()) === false);
    expect(await program.window('overlay')).toBeDefined(); // hidden, not closed
    expect(await focused()).toBe(before);
    expect((await program.window('main'))?.active).toBe(true);
    expect(await storedOverlay()).toEqual({ overlayEnabled: true, hotkey: 'Ctrl+Shift+F10' });

    await desktop.x('xdotool', ['key', 'ctrl+shift+F10']);
    await waitFor('the overlay to show again', overlayVisible);
    expect(await focused()).toBe(before);
    expect((await program.window('main'))?.active).toBe(true);
  });

  it('hidden by the key is not switched off: the next start shows the overlay', async () => {
    await desktop.x('xdotool', ['key', 'ctrl+shift+F10']);
    await waitFor('the overlay to hide', async () => (await overlayVisible()) === false);
    await program.tray('menu-quit');
    expect(await program.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
    await program.stop();
    await start();
    await waitFor('the overlay window after the restart', overlayVisible);
  });

  it('a combination another program holds gives the message in the dialog, and the program runs on', async () => {
    holder = await desktop.spawnTool(join(BUILD_DIR, 'hold_key'), ['F11', String(4 | 8)]); // Control | Mod1
    await waitFor('the other program to hold Ctrl+Alt+F11', () => holder!.stdout.includes('held'));
    await program.eval(`
      document.querySelector('.gear').click();
      await new Promise((r) => setTimeout(r, 0));
      [...document.querySelectorAll('.settings-dialog .btn')].find((b) => b.textContent === '오버레이 설정').click();
      return null;`);
    await waitFor('the overlay key row', () => program.eval<boolean>(`return !!document.querySelector('.hotkey-combo');`));
    // The key press reaches the page as the dialog sees it: Ctrl+Alt+F11 itself would go to its holder.
    await program.eval(`
      const button = document.querySelector('.hotkey-combo');
      button.focus();
      button.click();
      await new Promise((r) => setTimeout(r, 0));
      button.dispatchEvent(new KeyboardEvent('keydown', { code: 'F11', key: 'F11', ctrlKey: true, altKey: true, bubbles: true }));
      return null;`);
    await waitFor(
      'the message',
      async () =>
        (await program.eval<string | null>(`return document.querySelector('.hotkey-message')?.textContent ?? null;`)) ===
        HOTKEY_MESSAGES.taken,
    );
    expect(await storedOverlay()).toEqual({ overlayEnabled: true, hotkey: 'Ctrl+Alt+F11' });
    expect(program.running).toBe(true);
    // The combination held before was given back: another program can take it now.
    const other = await desktop.spawnTool(join(BUILD_DIR, 'hold_key'), ['F10', String(4 | 1)]); // Control | Shift
    await waitFor('the other program to answer', () => other.stdout.trim() !== '');
    expect(other.stdout.trim()).toBe('held');
    await other.kill();
  });

  it('a key the other program lets go is taken up while the dialog stays open, and the message goes', async () => {
    const message = () => program.eval<string | null>(`return document.querySelector('.hotkey-message')?.textContent ?? null;`);
    expect(await message()).toBe(HOTKEY_MESSAGES.taken);
    await holder!.kill();
    holder = undefined;
    await waitFor('the message to go', async () => (await message()) === null, 20_000);
    // The dialog was never closed, and the key is the program's own now.
    expect(await program.eval<boolean>(`return !!document.querySelector('.ov-settings .hotkey-combo');`)).toBe(true);
    expect((await program.call('get_overlay_status')).value).toMatchObject({ hotkey: 'ok' });
    // Another program asking for it now finds it held (by this program).
    const probe = await desktop.spawnTool(join(BUILD_DIR, 'hold_key'), ['F11', String(4 | 8)]);
    await waitFor('the other program to answer', () => probe.stdout.trim() !== '');
    expect(probe.stdout.trim()).toBe('taken');
    await probe.kill();
    // Held by another program again, the key shows as taken again without reopening.
    await program.call('set_overlay_hotkey', { combo: '' });
    holder = await desktop.spawnTool(join(BUILD_DIR, 'hold_key'), ['F11', String(4 | 8)]);
    await waitFor('the other program to hold Ctrl+Alt+F11 again', () => holder!.stdout.includes('held'));
    await program.call('set_overlay_hotkey', { combo: 'Ctrl+Alt+F11' });
    await waitFor('the message again', async () => (await message()) === HOTKEY_MESSAGES.taken, 20_000);
  });
});
