// The Windows tray icon (src/platform/win32/tray.cpp, notify.cpp) under Wine, in
// a real desktop panel: Wine docks notification-area icons into the panel's
// XEmbed tray, where the first icon takes the panel's left end. A left click
// reports the click and opens no menu; the right button opens the menu
// "열기" / "종료", read through Win32 and clicked with the pointer; the icon comes
// back when the tray host or the taskbar starts again.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { type Desktop, waitFor } from '../desktop/harness';
import { clickFirstIcon, FIRST_ICON, Panel } from '../desktop/panel';
import { explorerWindows, menuOnScreen, type MenuWindow, type Probe, ProbeSession } from './wine';

interface MenuItem {
  label: string;
  rect: { x: number; y: number; width: number; height: number };
}

describe('the tray icon under Wine', () => {
  let desktop: Desktop;
  let panel: Panel;
  let probe: Probe;

  let session: ProbeSession;

  beforeAll(async () => {
    session = await ProbeSession.start({}, async (d) => (panel = await Panel.start(d)));
    ({ desktop, probe } = session as Required<ProbeSession>);
  });

  afterAll(() => session?.close());

  const click = (button: 1 | 3) => clickFirstIcon(desktop, button);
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
    // A second click marks the moment to look: Wine's tray hands the icon's window
    // a click's messages in order (the release, then NIN_SELECT), so the second
    // release reported means every message of the first one was handled. A menu
    // opened by the first would still be open then, or would have taken the second
    // click, whose release would then never be reported.
    const second = probe.events.length;
    await click(1);
    await probe.waitEvent('tray', (f) => f[0] === 'left-release', 20_000, second);
    await expect(probe.request('tray-menu')).rejects.toThrow('no menu is open');
    expect(probe.events.slice(before)).toEqual([
      ['tray', 'left-release'],
      ['tray', 'left-release'],
    ]);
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
    await menuOnScreen(desktop, await probe.request<MenuWindow>('tray-menu-window'));
    await desktop.x('xdotool', ['mousemove', String(rect.x + rect.width / 2), String(rect.y + rect.height / 2), 'click', '1']);
    await probe.waitEvent('menu', (f) => f[0] === chosen, 20_000, before);
    await waitFor('the menu to close', () =>
      probe.request('tray-menu').then(
        () => false,
        () => true,
      ),
    );
    expect(probe.events.slice(before).filter((e) => e[0] === 'menu')).toEqual([['menu', chosen]]);
  });

  it('shows a reminder as a balloon by the icon', async () => {
    const before = new Set((await explorerWindows(desktop)).map((w) => w.id));
    expect(await probe.request('balloon', 'reminder-daily', '오늘 숙제 초기화까지 30분', '아직 안 한 숙제가 있어요')).toBe(true);
    const balloon = await waitFor('the balloon', async () => (await explorerWindows(desktop)).find((w) => !before.has(w.id)));
    // Next to the icon at the panel's left end, below the panel.
    expect(balloon.x).toBeLessThan(FIRST_ICON.x + 200);
    expect(balloon.y).toBeLessThan(FIRST_ICON.y + FIRST_ICON.height + 50);
    expect(balloon.width).toBeGreaterThan(50);
  });

  // Events Wine's tray never sends, as Windows sends them to the icon's window:
  // only a balloon click and a keyboard selection are reported (a mouse click's
  // NIN_SELECT follows its WM_LBUTTONUP, which is already reported).
  it.each([
    ['balloon-click', [['balloon-click']]],
    ['key-select', [['tray', 'left-release']]],
    ['select', []],
    ['left-double', []],
    ['mouse-move', []],
    ['balloon-timeout', []],
  ])('the icon event %s reports %j', async (name, reported) => {
    const before = probe.events.length;
    expect(await probe.request('icon-event', name)).toBe(true);
    expect(probe.events.slice(before)).toEqual(reported);
  });

  it('comes back when the taskbar starts again ("TaskbarCreated")', async () => {
    // The icon gone as after an Explorer restart: it stays gone without the broadcast.
    expect(await probe.request('taskbar-restart', 'none')).toBe(true);
    await waitFor('the icon to leave the panel', async () => (await panel.spread()) < 0.02);
    // Asked on the tray window's thread: every message that reached the window
    // before (the removal's included) has been handled, and the icon is still gone.
    expect(await probe.request('tray-icon')).toBe(false);
    expect(await panel.spread()).toBeLessThan(0.02);
    // Gone again, and this time the taskbar says it started: the tray adds the icon.
    await probe.request('taskbar-restart', 'broadcast');
    expect(await probe.request('tray-icon')).toBe(true);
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
