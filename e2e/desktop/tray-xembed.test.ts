// The tray icon in a legacy XEmbed system tray (no StatusNotifierItem host): the
// program's GtkStatusIcon docks there, a left-button release shows the window,
// the right button opens the menu, and a left click never opens it. The tray is
// a small test program (build/cmake/fake_xembed_tray).
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BUILD_DIR, Desktop, type Program, type Started, sleep, waitFor } from './harness';

describe('the tray icon in an XEmbed tray', () => {
  let desktop: Desktop;
  let tray: Started;
  let program: Program;
  let icon: { id: number; x: number; y: number; width: number; height: number };

  const docked = () =>
    tray.stdout
      .split('\n')
      .filter((l) => l.includes('"docked"'))
      .map((l) => JSON.parse(l) as { icon: number; x: number; y: number; size: number });

  /** Mapped popup menus on the screen. */
  const popupMenus = async () => {
    const tree = await desktop.x('xwininfo', ['-root', '-children']);
    const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+)/gim)].map((m) => m[1]);
    const menus = [];
    for (const id of ids) {
      const info = await desktop.x('xwininfo', ['-id', id]).catch(() => '');
      if (!/Map State: IsViewable/.test(info)) continue;
      const type = await desktop.x('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']).catch(() => '');
      if (type.includes('_NET_WM_WINDOW_TYPE_POPUP_MENU')) menus.push(id);
    }
    return menus;
  };
  /** Docked icons whose X window still exists, with their place on the screen. */
  const liveIcons = async () => {
    const live = [];
    for (const d of docked()) {
      const g = await desktop.geometry(d.icon).catch(() => undefined);
      if (g?.viewable) live.push({ id: d.icon, ...g });
    }
    return live;
  };
  const click = (button: 1 | 3, repeat = 1) =>
    desktop.x('xdotool', [
      'mousemove', String(icon.x + (icon.width >> 1)), String(icon.y + (icon.height >> 1)),
      'click', '--repeat', String(repeat), '--delay', '80', String(button),
    ]);
  const hideMain = async () => {
    await program.requestClose();
    await waitFor('the main window to hide', async () => (await program.window('main'))?.visible === false);
  };

  beforeAll(async () => {
    desktop = await Desktop.start();
    tray = await desktop.spawnTool(join(BUILD_DIR, 'fake_xembed_tray'), []);
    await waitFor('the tray', () => tray.stdout.includes('"ready"'));
    program = await desktop.launch();
    await program.waitPainted();
    // GTK may dock, drop and dock its icon again while it starts; take the one that stays.
    await waitFor('the icon to dock', async () => (await liveIcons()).length > 0);
    await sleep(1000);
    icon = (await liveIcons())[0];
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
  });

  it('keeps exactly one icon docked, a status icon with the tooltip Qorvane', async () => {
    expect(await liveIcons()).toEqual([icon]);
    expect(await program.tray('info')).toEqual({ kind: 'status-icon', labels: ['열기', '종료'], tooltip: 'Qorvane' });
  });

  it.each([
    ['a left click', 1],
    ['a left double click', 2],
  ])('%s shows the hidden window and opens no menu', async (_, repeat) => {
    await hideMain();
    await click(1, repeat);
    await waitFor('the main window to show', async () => (await program.window('main'))?.visible);
    await sleep(400);
    expect(await popupMenus()).toEqual([]);
    expect((await desktop.clientWindows()).filter((w) => w.mapped && w.role === 'main')).toHaveLength(1);
  });

  it('the right button opens the menu; its second entry "종료" ends the program with 0', async () => {
    await click(3);
    const menus = await waitFor('the menu', async () => {
      const m = await popupMenus();
      return m.length ? m : undefined;
    });
    expect(menus).toHaveLength(1);
    expect(program.running).toBe(true);
    await desktop.x('xdotool', ['key', 'Escape']);
    await waitFor('the menu to close', async () => (await popupMenus()).length === 0);
    expect(program.running).toBe(true);

    await click(3);
    await waitFor('the menu', async () => (await popupMenus()).length === 1);
    await desktop.x('xdotool', ['key', '--delay', '150', 'Down', 'Down', 'Return']);
    expect(await program.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
  });
});
