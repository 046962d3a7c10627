// The overlay key and start with Windows (src/platform/win32/hotkey.cpp,
// autostart.cpp) under Wine. The key is registered with RegisterHotKey; one
// that another program (tests/win32/hold_key.cpp) registered first is reported
// as taken. The Run value is read back with Wine's own `reg`.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { type Desktop, type Started, waitFor } from '../desktop/harness';
import { HOLD_KEY, PROBE, type Probe, ProbeSession, type Wine, windowsPath } from './wine';

const RUN_KEY = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run';
// Written here from the Windows documentation, not from the code under test.
const MOD = { ALT: 0x1, CONTROL: 0x2, SHIFT: 0x4 };
const VK = { F3: 0x72, F10: 0x79 };

describe('the overlay key and start with Windows under Wine', () => {
  let desktop: Desktop;
  let wine: Wine;
  let probe: Probe;
  const holders: Started[] = [];

  let session: ProbeSession;

  beforeAll(async () => {
    session = await ProbeSession.start();
    ({ desktop, wine, probe } = session as Required<ProbeSession>);
    await wine.run(['reg', 'delete', RUN_KEY, '/v', 'Qorvane', '/f']).catch(() => '');
  });

  afterAll(async () => {
    for (const holder of holders) await holder.kill();
    await wine?.run(['reg', 'delete', RUN_KEY, '/v', 'Qorvane', '/f']).catch(() => '');
    await session?.close();
  });

  /** Another program holding a combination; resolves once it holds it. */
  async function hold(modifiers: number, key: number) {
    const holder = await wine.spawn(HOLD_KEY, [modifiers.toString(16), key.toString(16)]);
    holders.push(holder);
    await waitFor(
      'the other program to hold the key',
      () => holder.stdout.includes('held') || (holder.stdout.includes('failed') && 'failed'),
    );
    return holder;
  }
  async function release(holder: Started) {
    holder.child.stdin!.end();
    await holder.waitExit();
  }

  describe('the overlay key', () => {
    it('holds a free combination and lets it go for another', async () => {
      expect(await probe.request('hotkey', 'Ctrl+Alt+F3')).toBe('ok');
      expect(await probe.request('hotkey', 'Ctrl+Alt+F3')).toBe('ok'); // asked again: still held
      // Held by the probe, the combination is refused to the other program.
      const refused = await hold(MOD.CONTROL | MOD.ALT, VK.F3);
      expect(refused.stdout).toContain('failed');
      await refused.waitExit();
      // The probe moves to another combination: the first one is free again.
      expect(await probe.request('hotkey', 'Ctrl+Shift+F10')).toBe('ok');
      const holder = await hold(MOD.CONTROL | MOD.ALT, VK.F3);
      expect(holder.stdout).toContain('held');
      await release(holder);
      expect(await probe.request('hotkey', '')).toBe('off');
    });

    it('reports a combination another program holds as taken, and holds it once it is free', async () => {
      const holder = await hold(MOD.CONTROL | MOD.SHIFT, VK.F10);
      expect(holder.stdout).toContain('held');
      expect(await probe.request('hotkey', 'Ctrl+Shift+F10')).toBe('taken');
      expect(await probe.request('hotkey', 'Ctrl+Alt+F3')).toBe('ok'); // others still work
      expect(await probe.request('hotkey', 'Ctrl+Shift+F10')).toBe('taken');
      await release(holder);
      expect(await probe.request('hotkey', 'Ctrl+Shift+F10')).toBe('ok');
    });

    it('reports a press', async () => {
      expect(await probe.request('hotkey', 'Ctrl+Shift+F10')).toBe('ok');
      await probe.request('game', '100', '100', '400', '300');
      await waitFor('the game window to be active', async () => (await probe.request<{ game: boolean }>('foreground')).game);
      const from = probe.events.length;
      await desktop.x('xdotool', ['key', 'ctrl+shift+F10']);
      await probe.waitEvent('hotkey', () => true, 20_000, from);
      await desktop.x('xdotool', ['key', 'ctrl+alt+F10']); // not the combination
      await desktop.x('xdotool', ['key', 'ctrl+shift+F10']);
      await waitFor('a second press', () => probe.events.slice(from).filter((e) => e[0] === 'hotkey').length === 2);
    });
  });

  describe('start with Windows', () => {
    const query = () => wine.run(['reg', 'query', RUN_KEY, '/v', 'Qorvane']);

    it('writes the Run value with the program quoted and --background, and removes it', async () => {
      expect(await probe.request('autostart', 'query')).toBe(false);
      await expect(query()).rejects.toThrow();
      expect(await probe.request('autostart', 'on')).toEqual({ done: true, enabled: true });
      const value = await query();
      expect(value).toMatch(/Qorvane\s+REG_SZ\s+(.*)/);
      expect(/REG_SZ\s+(.*?)\r?\n/.exec(value)?.[1]).toBe(`"${windowsPath(PROBE)}" --background`);
      expect(await probe.request('autostart', 'query')).toBe(true);
      expect(await probe.request('autostart', 'off')).toEqual({ done: true, enabled: false });
      await expect(query()).rejects.toThrow();
      expect(await probe.request('autostart', 'off')).toEqual({ done: true, enabled: false }); // already off
    });

    it('leaves the value as it was when the path cannot be written into it', async () => {
      expect(await probe.request('autostart', 'on', 'Qorvane.exe')).toEqual({ done: false, enabled: false });
      await expect(query()).rejects.toThrow();
      expect(await probe.request('autostart', 'on', 'C:\\Games\\Qorvane.exe')).toEqual({ done: true, enabled: true });
      expect(await probe.request('autostart', 'on', 'C:\\a"b\\Qorvane.exe')).toEqual({ done: false, enabled: true });
      expect(/REG_SZ\s+(.*?)\r?\n/.exec(await query())?.[1]).toBe('"C:\\Games\\Qorvane.exe" --background');
      expect(await probe.request('autostart', 'off')).toEqual({ done: true, enabled: false });
    });
  });
});
