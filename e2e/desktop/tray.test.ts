// The tray icon on a desktop with a StatusNotifierItem host (as KDE and most
// panels have): the program registers its item there, and the host's menu clicks
// reach the program's handlers. The host here is a small test program on the
// private session bus (build/cmake/fake_tray_host).
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BUILD_DIR, Desktop, type Program, type Started, waitFor } from './harness';

interface HostEvent {
  event: string;
  [key: string]: unknown;
}

describe('the tray icon with a StatusNotifierItem host', () => {
  let desktop: Desktop;
  let host: Started;
  let program: Program;
  let seen = 0;

  const events = (): HostEvent[] =>
    host.stdout
      .split('\n')
      .filter((l) => l.trim())
      .map((l) => JSON.parse(l) as HostEvent);
  /** Sends a command to the host and waits for its next event. */
  const ask = async (command: string): Promise<HostEvent> => {
    seen = events().length;
    host.child.stdin!.write(command + '\n');
    return waitFor(`the host's answer to ${command}`, () => events()[seen]);
  };

  beforeAll(async () => {
    desktop = await Desktop.start();
    host = await desktop.spawnTool(join(BUILD_DIR, 'fake_tray_host'), [], { stdin: true });
    await waitFor('the tray host', () => events().some((e) => e.event === 'ready'));
    program = await desktop.launch();
    await program.waitPainted();
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
  });

  it('registers one item titled Qorvane with the built-in icon and the menu 열기, 종료', async () => {
    const registered = () => events().filter((e) => e.event === 'registered');
    await waitFor('the item to register', () => registered().length > 0);
    expect(await program.tray('info')).toEqual({ kind: 'status-notifier', labels: ['열기', '종료'], tooltip: 'Qorvane' });
    const item = await ask('describe');
    // The host has read the item since it registered: one registration, not two.
    expect(registered()).toHaveLength(1);
    expect(item).toMatchObject({ event: 'described', title: 'Qorvane', status: 'Active', iconName: 'qorvane-tray', labels: ['열기', '종료'] });
    const png = readFileSync(join(String(item.iconThemePath), 'qorvane-tray.png'));
    expect(png.subarray(1, 4).toString()).toBe('PNG');
    expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([32, 32]);
    expect(existsSync(join(desktop.cacheHome, 'qorvane'))).toBe(true);
  });

  it('"열기" from the host shows the hidden window; "종료" ends the program with 0', async () => {
    await program.requestClose();
    await waitFor('the main window to hide', async () => (await program.window('main'))?.visible === false);
    expect(await ask('click 열기')).toMatchObject({ event: 'clicked', ok: true });
    await waitFor('the main window to show', async () => (await program.window('main'))?.visible);
    expect(await ask('click 종료')).toMatchObject({ event: 'clicked', ok: true });
    expect(await program.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
  });
});
