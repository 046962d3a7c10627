// Starting with the desktop session: the switch "로그인 시 자동 실행" writes and
// removes the XDG autostart entry (and shows whether it exists), and a start with
// --background stays hidden in the tray while the tray setting is on.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { KEY } from '../support/documents';
import { Desktop, TESTABLE_BINARY, type Program, waitFor } from './harness';

describe('start with the desktop session', () => {
  let desktop: Desktop;
  let program: Program;
  let entry: string;

  const switchState = () =>
    program.eval<string | null>(
      `const s = document.querySelector('[role=switch][aria-label="로그인 시 자동 실행"]');` +
        `return s && !s.disabled ? s.getAttribute('aria-checked') : null;`,
    );
  const openSettings = async () => {
    await program.eval(`document.querySelector('.gear').click(); return null;`);
    await waitFor('the autostart switch', async () => (await switchState()) !== null);
  };
  const closeSettings = () =>
    program.eval(
      `[...document.querySelectorAll('.settings-dialog .actions .btn')].find((b) => b.textContent === '닫기').click(); return null;`,
    );
  const clickSwitch = () => program.eval(`document.querySelector('[role=switch][aria-label="로그인 시 자동 실행"]').click(); return null;`);
  const quit = async () => {
    await program.tray('menu-quit');
    expect(await program.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
    await program.stop();
  };

  beforeAll(async () => {
    desktop = await Desktop.start();
    entry = join(desktop.root, 'config', 'autostart', 'com.qet.homework.desktop');
    program = await desktop.launch();
    await program.waitPainted();
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
  });

  it('the switch writes the entry with --background and removes it again', async () => {
    await openSettings();
    expect(await switchState()).toBe('false');
    expect(existsSync(entry)).toBe(false);

    await clickSwitch();
    await waitFor('the autostart entry', () => existsSync(entry));
    await waitFor('the switch on', async () => (await switchState()) === 'true');
    const text = readFileSync(entry, 'utf8');
    expect(text).toMatch(/^\[Desktop Entry\]\nType=Application\nName=Qorvane\n/);
    expect(text).toContain(`\nExec="${TESTABLE_BINARY}" --background\n`);
    // A valid entry: session managers skip one that is not. Throws with the validator's complaint.
    execFileSync('desktop-file-validate', [entry], { stdio: 'pipe' });

    await clickSwitch();
    await waitFor('the entry removed', () => !existsSync(entry));
    await waitFor('the switch off', async () => (await switchState()) === 'false');
    await closeSettings();
  });

  it('shows the entry as it is on disk, not as the document remembers', async () => {
    mkdirSync(dirname(entry), { recursive: true });
    writeFileSync(entry, '[Desktop Entry]\nType=Application\nName=Qorvane\nExec=qorvane --background\n');
    await openSettings();
    expect(await switchState()).toBe('true');
    await closeSettings();
    rmSync(entry);
    await openSettings();
    expect(await switchState()).toBe('false');
    await closeSettings();
  });

  it('a --background start with the tray setting on stays hidden, and a second launch shows it', async () => {
    await quit();
    program = await desktop.launch({ args: ['--background'] });
    // The page has told the shell its tray setting (on, the default).
    await waitFor(
      'the tray setting from the page',
      async () => (await program.request<{ waitingForTraySetting: boolean }>('start')).waitingForTraySetting === false,
    );
    expect(await program.request('start')).toEqual({ waitingForTraySetting: false, trayEnabled: true });
    expect((await program.window('main'))?.visible).toBe(false);
    expect((await desktop.clientWindows()).filter((w) => w.mapped && w.name === 'Qorvane')).toEqual([]);

    const second = await desktop.launch({ args: ['--background'], seam: false });
    expect(await second.process.waitExit(20_000)).toEqual({ code: 0, signal: null });
    await waitFor('the main window to show', async () => (await program.window('main'))?.visible);
  });

  it('a --background start with the tray setting off shows its window', async () => {
    await program.eval(`
      const doc = JSON.parse(localStorage.getItem(${JSON.stringify(KEY)}));
      doc.settings.minimizeToTray = false;
      localStorage.setItem(${JSON.stringify(KEY)}, JSON.stringify(doc));
      return null;`);
    await quit();
    program = await desktop.launch({ args: ['--background'] });
    await waitFor('the main window to show', async () => (await program.window('main'))?.visible);
    expect(await program.request('start')).toEqual({ waitingForTraySetting: false, trayEnabled: false });
  });
});
