// Native services the page relies on: modal message boxes for alert/confirm, and
// a save dialog for a download the page starts (the backup export).
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Desktop, type Program, sleep, waitFor } from './harness';

describe('platform services of the page', () => {
  let desktop: Desktop;
  let program: Program;
  let mainXid: number;

  /** Waits for a dialog window of the program and returns its X id and properties. */
  const waitDialog = () =>
    waitFor('a dialog', async () => {
      for (const w of await desktop.clientWindows()) {
        if (!w.mapped || w.id === mainXid) continue;
        const props = await desktop.x('xprop', ['-id', String(w.id), '_NET_WM_WINDOW_TYPE', 'WM_TRANSIENT_FOR', '_NET_WM_STATE']);
        if (props.includes('_NET_WM_WINDOW_TYPE_DIALOG')) return { ...w, props };
      }
      return undefined;
    });
  /** Gives `id` the focus; throws when it does not get it. */
  const activate = async (id: number) => {
    await desktop.x('xdotool', ['windowactivate', '--sync', String(id)]);
    await waitFor(
      `window ${id} to have the focus`,
      async () =>
        Number((await desktop.x('xdotool', ['getwindowfocus'])).trim()) === id ||
        Number((await desktop.x('xdotool', ['getactivewindow'])).trim()) === id,
      10_000,
    );
  };
  const press = async (id: number, key: string) => {
    await activate(id);
    await desktop.x('xdotool', ['key', key]);
  };
  const dialogGone = (id: number) =>
    waitFor('the dialog to close', async () => !(await desktop.clientWindows()).some((w) => w.id === id && w.mapped));

  beforeAll(async () => {
    desktop = await Desktop.start();
    program = await desktop.launch();
    await program.waitPainted();
    mainXid = (await program.window('main'))!.xid!;
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
  });

  it.each([
    ['alert', 'Return', 'done'],
    ['confirm', 'Return', true],
    ['confirm', 'Escape', false],
  ])('%s opens a modal box on the main window; %s answers %s', async (kind, key, expected) => {
    const answer = program.eval(`const r = window.${kind}('백업 파일을 불러올까요?'); return ${kind === 'alert' ? "'done'" : 'r'};`);
    const dialog = await waitDialog();
    expect(dialog.props).toContain(`WM_TRANSIENT_FOR(WINDOW): window id # 0x${mainXid.toString(16)}`);
    expect(dialog.props).toMatch(/_NET_WM_STATE_MODAL/);
    expect(dialog.name).toBe('Qorvane');
    await press(dialog.id, key);
    expect(await answer).toBe(expected);
    await dialogGone(dialog.id);
  });

  const startDownload = (name: string, text: string) =>
    program.eval(`
      const blob = new Blob([${JSON.stringify(text)}], { type: 'application/json' });
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = ${JSON.stringify(name)};
      document.body.appendChild(a);
      a.click();
      a.remove();
      return a.href.startsWith('blob:qorvane://app/');`);

  it('a download from the page opens a save dialog with the suggested name and writes the file there', async () => {
    const name = 'Qorvane_백업_2025-01-08.json';
    const text = JSON.stringify({ __qetBackup: 1, data: { characters: [] } }, null, 2);
    expect(await startDownload(name, text)).toBe(true);
    const dialog = await waitDialog();
    expect(dialog.name).toBe('파일 저장');
    await press(dialog.id, 'Return'); // accept the proposed name in the proposed folder (home)
    const saved = join(desktop.home, name);
    await waitFor('the saved file', () => existsSync(saved) && readFileSync(saved, 'utf8') === text);
    expect(await program.eval(`return document.title;`)).toBe('Qorvane');
  });

  it('cancelling the save dialog cancels the download and writes nothing', async () => {
    const name = 'Qorvane_백업_cancelled.json';
    const before = readdirSync(desktop.home);
    expect(await startDownload(name, '{}')).toBe(true);
    const dialog = await waitDialog();
    await press(dialog.id, 'Escape');
    await dialogGone(dialog.id);
    // A download started after it and accepted is written: had the cancelled one gone on, it
    // would have been written first.
    const control = 'Qorvane_백업_after-cancel.json';
    expect(await startDownload(control, '{"after":true}')).toBe(true);
    const next = await waitDialog();
    await press(next.id, 'Return');
    await waitFor(
      'the download after the cancelled one',
      () => existsSync(join(desktop.home, control)) && readFileSync(join(desktop.home, control), 'utf8') === '{"after":true}',
    );
    expect(readdirSync(desktop.home).sort()).toEqual([...before, control].sort());
    expect(program.running).toBe(true);
  });
  it('<input type=file> opens the native file chooser, and a chosen file reaches the page', async () => {
    const backup = join(desktop.home, 'restore-me.json');
    writeFileSync(backup, '{"restored":true}');
    await program.eval(`
      const input = document.createElement('input');
      input.type = 'file';
      input.accept = '.json,application/json';
      input.id = 'e2e-file';
      input.addEventListener('change', async () => { window.__chosenText = await input.files[0].text(); });
      document.body.appendChild(input);
      input.click();
      return null;`);
    const dialog = await waitDialog();
    const chosen = () => program.eval<string | null>(`return window.__chosenText ?? null;`);
    // Ctrl+L opens the chooser's location field; type the path there and accept.
    // Keys typed before the dialog has the focus are lost, so try again while it stays.
    for (let attempt = 0; attempt < 5 && (await chosen()) === null; attempt++) {
      if (!(await desktop.clientWindows()).some((w) => w.id === dialog.id && w.mapped)) break;
      await activate(dialog.id);
      await desktop.x('xdotool', ['key', 'ctrl+l']);
      await sleep(200);
      await desktop.x('xdotool', ['key', 'ctrl+a']);
      await desktop.x('xdotool', ['type', '--delay', '20', backup]);
      await sleep(300);
      await desktop.x('xdotool', ['key', 'Return']);
      await waitFor('the chosen file', async () => (await chosen()) !== null, 5_000).catch(() => undefined);
    }
    expect(await chosen()).toBe('{"restored":true}');
    await program.eval(`document.getElementById('e2e-file').remove(); return null;`);
  });
  it('ending the program while the save dialog is open cancels it and still exits with 0', async () => {
    const name = 'Qorvane_백업_left-open.json';
    expect(await startDownload(name, '{}')).toBe(true);
    await waitDialog();
    process.kill(program.process.pid, 'SIGTERM');
    expect(await program.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
    expect(existsSync(join(desktop.home, name))).toBe(false);
  });
});
