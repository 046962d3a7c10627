// The Windows tray icon (src/platform/win32/tray.cpp, notify.cpp) under Wine, in
// a real desktop panel: Wine docks notification-area icons into the panel's
// XEmbed tray, where the first icon takes the panel's left end. A left click
// reports the click and opens no menu; the right button opens the menu
// "열기" / "종료", read through Win32 and clicked with the pointer; the icon comes
// back when the tray host or the taskbar starts again.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Desktop, sleep, waitFor } from '../desktop/harness';
import { FIRST_ICON, Panel } from '../desktop/panel';
import { Probe, Wine } from './wine';

interface MenuItem {
  label: string;
  rect: { x: number; y: number; width: number; height: number };
}

describe('the tray icon under Wine', () => {
  let desktop: Desktop;
  let panel: Panel;
  let wine: Wine;
  let probe: Probe;

  beforeAll(async () => {
    desktop = await Desktop.start();
    panel = await Panel.start(desktop);
    wine = await Wine.start(desktop);
    probe = await Probe.start(wine);
  });

  afterAll(async () => {
    await probe?.stop();
    await wine?.close();
    await desktop?.close();
  });

  const click = (button: 1 | 3) =>
    desktop.x('xdotool', [
      'mousemove',
      String(FIRST_ICON.x + FIRST_ICON.width / 2),
      String(FIRST_ICON.y + FIRST_ICON.height / 2),
      'click',
      String(button),
    ]);
  const docked = () => waitFor('the icon in the panel', async () => (await panel.spread()) > 0.02);
  const openMenu = async () => {
    await click(3);
    return waitFor('the open menu', () => probe.request<MenuItem[]>('tray-menu').catch(() => undefined));
  };

  it('docks in the panel', async () => {
    expect(await panel.spread()).toBeLessThan(0.02); // the panel's tray is empty before
    expect(await probe.request('tray')).toBe(true);
    await docked();
  });

  it('a left click reports the click and opens no menu', async () => {
    const before = probe.events.length;
    await click(1);
    await probe.waitEvent('tray', (f) => f[0] === 'left-release', 20_000, before);
    await sleep(500);
    await expect(probe.request('tray-menu')).rejects.toThrow('no menu is open');
    expect(probe.events.slice(before).filter((e) => e[0] !== 'tray')).toEqual([]);
  });

  it.each([
    [0, 'open'],
    [1, 'quit'],
  ])('the right button opens the menu; its entry %i reports %s', async (index, chosen) => {
    const before = probe.events.length;
    const items = await openMenu();
    expect(items.map((i) => i.label)).toEqual(['열기', '종료']);
    expect(probe.events.slice(before).filter((e) => e[0] === 'tray')).toEqual([]);
    const { rect } = items[index];
    await sleep(300);
    await desktop.x('xdotool', [
      'mousemove',
      String(rect.x + rect.width / 2),
      String(rect.y + rect.height / 2),
      'sleep',
      '0.3',
      'click',
      '1',
    ]);
    await probe.waitEvent('menu', (f) => f[0] === chosen, 20_000, before);
    await waitFor('the menu to close', () =>
      probe.request('tray-menu').then(
        () => false,
        () => true,
      ),
    );
    expect(probe.events.slice(before).filter((e) => e[0] === 'menu')).toEqual([['menu', chosen]]);
  });

  it('comes back when the taskbar starts again ("TaskbarCreated")', async () => {
    // The icon gone as after an Explorer restart: it stays gone without the broadcast.
    expect(await probe.request('taskbar-restart', 'none')).toBe(true);
    await waitFor('the icon to leave the panel', async () => (await panel.spread()) < 0.02);
    await sleep(1000);
    expect(await panel.spread()).toBeLessThan(0.02);
    // Gone again, and this time the taskbar says it started: the tray adds the icon.
    await probe.request('taskbar-restart', 'broadcast');
    await docked();
    const before = probe.events.length;
    await click(1);
    await probe.waitEvent('tray', (f) => f[0] === 'left-release', 20_000, before);
  });

  it('is there again after the panel restarts', async () => {
    await panel.quit();
    await panel.launch();
    await docked();
    const before = probe.events.length;
    await click(1);
    await probe.waitEvent('tray', (f) => f[0] === 'left-release', 20_000, before);
  });
});
