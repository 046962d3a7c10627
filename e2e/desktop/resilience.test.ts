// The program against faults around it: its web process dies, the session bus is
// missing (so the single-instance service cannot tell two copies apart), and the
// tray is used during the second a quitting program lives on.
import { afterAll, beforeAll, describe, expect, it, onTestFinished } from 'vitest';
import { character, KEY } from '../support/documents';
import { processTable } from '../support/process-tree';
import { Desktop, type Program, waitFor } from './harness';
import { plantAndReload, storedText } from './reliability-util';

/** The web processes (WebKitWebProcess) started by `program`. */
const webProcesses = (program: Program): number[] =>
  processTable()
    .filter((p) => p.ppid === program.process.pid && p.name.startsWith('WebKitWebProces'))
    .map((p) => p.pid);

/** The main page's root text and stored document, once the page is up. */
const pageState = (program: Program) =>
  program.eval<{ text: string; stored: string | null }>(
    "const root = document.getElementById('root');" +
      `return { text: root ? root.innerText : '', stored: localStorage.getItem(${JSON.stringify(KEY)}) };`,
  );

describe('faults around the program', () => {
  let desktop: Desktop;

  beforeAll(async () => {
    desktop = await Desktop.start();
  });
  afterAll(async () => {
    await desktop?.close();
  });

  it('a killed web process is replaced and the main page shows the stored document again', async () => {
    const program = await desktop.launch();
    onTestFinished(() => program.stop());
    await program.waitPainted();
    // A character of its own, so the document shown afterwards is the stored one.
    const doc = JSON.parse((await storedText(program))!) as { characters: unknown[] };
    doc.characters.push(character({ id: 'f0e1d2c3-b4a5-4697-8879-6a5b4c3d2e1f', name: '부활확인', enabled: [], earnsGold: false }));
    await plantAndReload(program, JSON.stringify(doc));
    const before = await waitFor('the page with the added character', async () => {
      const state = await pageState(program).catch(() => undefined);
      return state?.text.includes('부활확인') ? state : undefined;
    });

    for (let round = 0; round < 2; ++round) {
      const [victim] = webProcesses(program);
      expect(victim).toBeGreaterThan(0);
      process.kill(victim, 'SIGKILL');
      const after = await waitFor(
        'the main page to come back',
        async () => {
          if (webProcesses(program).includes(victim)) return undefined;
          const state = await pageState(program).catch(() => undefined);
          return state?.text.includes('부활확인') ? state : undefined;
        },
        20_000,
      );
      expect(after.stored).toBe(before.stored);
      expect(webProcesses(program)).not.toContain(victim);
    }
    expect((await program.window('main'))?.visible).toBe(true);
    await program.tray('menu-quit');
    expect(await program.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
  });

  it('without a session bus a second copy never runs on the same data: it says so and ends with 0', async () => {
    const noBus = { DBUS_SESSION_BUS_ADDRESS: `unix:path=${desktop.root}/no-such-bus` };
    const first = await desktop.launch({ env: noBus });
    onTestFinished(() => first.stop());
    await first.waitPainted();

    const second = await desktop.launch({ env: noBus, seam: false });
    onTestFinished(() => second.stop());
    expect(await second.process.waitExit(30_000)).toEqual({ code: 0, signal: null });
    expect(second.process.stderr).toMatch(/^Qorvane is already running on the data in .*qorvane; this copy ends\.$/m);
    const windows = await desktop.clientWindows();
    expect(windows.filter((w) => w.name === 'Qorvane')).toHaveLength(1);
    expect(first.process.running).toBe(true);

    // Once the first copy has ended, a launch without a bus starts normally.
    await first.tray('menu-quit');
    expect(await first.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
    const third = await desktop.launch({ env: noBus });
    onTestFinished(() => third.stop());
    await third.waitPainted();
    await third.tray('menu-quit');
    expect(await third.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
  });

  it('"열기" and a left click on the tray do not bring the window back while the program ends', async () => {
    const program = await desktop.launch();
    onTestFinished(() => program.stop());
    await program.waitPainted();
    // The three go out together: the seam runs each right after answering it, in
    // order, so "열기" and the click come while the quit's grace has barely begun,
    // however slow the machine is.
    await Promise.all([program.tray('menu-quit'), program.tray('menu-open'), program.tray('left-release')]);
    // Asked after those three ran: the program is still in its end, and its window stayed hidden.
    expect((await program.window('main'))?.visible).toBe(false);
    expect(await program.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
  });
});
