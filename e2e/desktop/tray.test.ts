// The tray icon in a real desktop panel (xfce4-panel's systray, panel.ts), on
// both of its paths: the program's own StatusNotifierItem (its menu served by
// libdbusmenu) when the session bus has a watcher, the legacy GtkStatusIcon in
// the XEmbed tray when it has none.
// On both, a left click shows the hidden main window and never opens the menu,
// and the right button opens the menu "열기" / "종료", whose entries are clicked
// with the pointer.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { type Desktop as DesktopType, Desktop, type Program, sleep, waitFor } from './harness';
import { clickFirstIcon, Panel } from './panel';

/** Mapped popup menus on the screen, with their geometry. */
async function popupMenus(desktop: DesktopType) {
  const tree = await desktop.x('xwininfo', ['-root', '-children']);
  const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+)/gim)].map((m) => parseInt(m[1], 16));
  const menus = [];
  for (const id of ids) {
    const type = await desktop.aboutWindow(id, 'xprop', ['_NET_WM_WINDOW_TYPE']);
    if (!type?.includes('_NET_WM_WINDOW_TYPE_POPUP_MENU')) continue;
    const info = await desktop.aboutWindow(id, 'xwininfo', []);
    if (info === undefined) continue; // closed meanwhile
    const g = await desktop.geometry(id).catch((e: unknown) => {
      if (/BadWindow|No such window/.test(String(e))) return undefined;
      throw e;
    });
    if (g?.viewable) menus.push({ id, ...g });
  }
  return menus;
}

const mainVisible = async (program: Program) => (await program.window('main'))?.visible === true;

async function hideMain(program: Program) {
  if (await mainVisible(program)) await program.requestClose();
  await waitFor('the main window to hide', async () => (await program.window('main'))?.visible === false);
}

/**
 * After clicks on the icon that should do nothing: a right click, which opens the menu, was
 * handled after them (the panel passes clicks on in order). Exactly one menu is open then, and
 * it closes with Escape; an earlier menu would have been closed by that click or be a second one.
 */
async function rightClickAfter(desktop: DesktopType) {
  await clickFirstIcon(desktop, 3);
  const menus = await waitFor('the menu of the right click', async () => {
    const m = await popupMenus(desktop);
    return m.length ? m : undefined;
  });
  expect(menus).toHaveLength(1);
  await desktop.x('xdotool', ['key', 'Escape']);
  await waitFor('the menu to close', async () => (await popupMenus(desktop)).length === 0);
}

/** Opens the menu with the right button and clicks its entry `index` (0 "열기", 1 "종료") with the pointer. */
async function clickMenuEntry(desktop: DesktopType, index: number) {
  await clickFirstIcon(desktop, 3);
  const [menu] = await waitFor('the menu', async () => {
    const m = await popupMenus(desktop);
    return m.length ? m : undefined;
  });
  // Two entries of equal height fill the menu (less a few pixels of frame).
  const y = menu.y + Math.round((menu.height * (2 * index + 1)) / 4);
  await sleep(300);
  await desktop.x('xdotool', ['mousemove', String(menu.x + (menu.width >> 1)), String(y), 'sleep', '0.3', 'click', '1']);
  return menu;
}

/** The cases both paths share. */
function sharedCases(get: () => { desktop: DesktopType; program: Program }) {
  it.each([
    ['a left click', 1],
    ['a left double click', 2],
  ])('%s shows the hidden window and opens no menu', async (_, repeat) => {
    const { desktop, program } = get();
    await hideMain(program);
    await clickFirstIcon(desktop, 1, repeat);
    await waitFor('the main window to show', () => mainVisible(program));
    await rightClickAfter(desktop);
    expect((await desktop.clientWindows()).filter((w) => w.mapped && w.role === 'main')).toHaveLength(1);
  });

  it('the middle button does nothing', async () => {
    const { desktop, program } = get();
    await hideMain(program);
    await clickFirstIcon(desktop, 2);
    await rightClickAfter(desktop);
    await program.settled();
    expect(await mainVisible(program)).toBe(false);
  });

  it('the right button opens the menu; Escape closes it and changes nothing', async () => {
    const { desktop, program } = get();
    await hideMain(program);
    await clickFirstIcon(desktop, 3);
    const menus = await waitFor('the menu', async () => {
      const m = await popupMenus(desktop);
      return m.length ? m : undefined;
    });
    expect(menus).toHaveLength(1);
    await desktop.x('xdotool', ['key', 'Escape']);
    await waitFor('the menu to close', async () => (await popupMenus(desktop)).length === 0);
    await program.settled();
    expect(await mainVisible(program)).toBe(false);
    expect(program.running).toBe(true);
  });

  it('"열기" in the menu shows the hidden window; "종료" ends the program with 0', async () => {
    const { desktop, program } = get();
    await hideMain(program);
    await clickMenuEntry(desktop, 0);
    await waitFor('the main window to show', () => mainVisible(program));
    await hideMain(program);
    await clickMenuEntry(desktop, 1);
    expect(await program.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
  });
}

describe('the tray icon as a StatusNotifierItem in xfce4-panel', () => {
  let desktop: Desktop;
  let panel: Panel;
  let program: Program;
  let busName: string;

  beforeAll(async () => {
    desktop = await Desktop.start();
    panel = await Panel.start(desktop);
    expect(await panel.spread()).toBe(0); // the empty panel is one flat colour
    program = await desktop.launch();
    await program.waitPainted();
    await waitFor('the item in the panel', async () => ((await program.tray('info')) as { kind: string }).kind === 'status-notifier');
    const [item] = await waitFor('the registered item', async () => {
      const items = await panel.registeredItems();
      return items.length ? items : undefined;
    });
    busName = item.replace(/\/.*$/, '');
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
  });

  it('registers one item, not a menu, with the icon as pixmaps, and draws it in the panel', async () => {
    const items = await panel.registeredItems();
    expect(items).toHaveLength(1);
    expect(items[0].replace(/\/.*$/, '')).toBe(busName);
    expect(busName).toMatch(/^org\.kde\.StatusNotifierItem-\d+-1$/);
    expect(await program.tray('info')).toEqual({ kind: 'status-notifier', labels: ['열기', '종료'], tooltip: 'Qorvane' });

    const get = (name: string) =>
      panel.gdbus([
        'call',
        '--dest',
        busName,
        '--object-path',
        '/StatusNotifierItem',
        '--method',
        'org.freedesktop.DBus.Properties.Get',
        'org.kde.StatusNotifierItem',
        name,
      ]);
    expect(await get('ItemIsMenu')).toContain('false');
    expect(await get('Title')).toContain("'Qorvane'");
    expect(await get('Status')).toContain("'Active'");
    expect(await get('ToolTip')).toContain("'Qorvane'");
    const pixmaps = await get('IconPixmap');
    expect(pixmaps).toMatch(/\(32, 32, \[byte 0x/);
    // The menu as the panel reads it.
    const menuPath = /objectpath '([^']+)'/.exec(await get('Menu'))![1];
    const layout = await panel.gdbus([
      'call',
      '--dest',
      busName,
      '--object-path',
      menuPath,
      '--method',
      'com.canonical.dbusmenu.GetLayout',
      '--',
      '0',
      '-1',
      '[]',
    ]);
    // Exactly two labels, on the root's two children, numbered as the menu's events name them.
    expect([...layout.matchAll(/'label': <'([^']*)'>/g)].map((m) => m[1])).toEqual(['열기', '종료']);
    expect([...layout.matchAll(/<\((\d+), \{[^{}]*'label': <'([^']*)'>/g)].map((m) => [Number(m[1]), m[2]])).toEqual([
      [1, '열기'],
      [2, '종료'],
    ]);

    await waitFor('the icon to be drawn', async () => (await panel.spread()) > 0);
  });

  it('over D-Bus only "clicked" chooses an entry: hovering or opening the menu shows nothing', async () => {
    const menu = (method: string, ...args: string[]) =>
      panel.gdbus([
        'call',
        '--dest',
        busName,
        '--object-path',
        '/StatusNotifierItem/Menu',
        '--method',
        `com.canonical.dbusmenu.${method}`,
        '--',
        ...args,
      ]);
    await hideMain(program);
    const passing: [string, string[]][] = [
      ['Event', ['1', 'hovered', '<0>', '0']],
      ['Event', ['0', 'opened', '<0>', '0']],
      ['Event', ['0', 'closed', '<0>', '0']],
      ['EventGroup', ["[(1, 'hovered', <0>, 0), (2, 'hovered', <0>, 0)]"]],
    ];
    for (const [method, args] of passing) await menu(method, ...args);
    await program.settled();
    expect(await mainVisible(program)).toBe(false); // hovering or opening is not choosing
    expect(program.running).toBe(true);
    await menu('Event', '1', 'clicked', '<0>', '0');
    await waitFor('the main window to show', () => mainVisible(program));
  });

  it('ContextMenu (from a host that draws no menu) opens the menu where it asks; a host Activate shows the window', async () => {
    const item = (method: string, ...args: string[]) =>
      panel.gdbus([
        'call',
        '--dest',
        busName,
        '--object-path',
        '/StatusNotifierItem',
        '--method',
        `org.kde.StatusNotifierItem.${method}`,
        '--',
        ...args,
      ]);
    await hideMain(program);
    await item('ContextMenu', '400', '300');
    const [menu] = await waitFor('the menu', async () => {
      const m = await popupMenus(desktop);
      return m.length ? m : undefined;
    });
    expect([menu.x, menu.y]).toEqual([400, 300]);
    await desktop.x('xdotool', ['key', 'Escape']);
    await waitFor('the menu to close', async () => (await popupMenus(desktop)).length === 0);
    await hideMain(program);
    await item('SecondaryActivate', '0', '0');
    await item('Scroll', '1', 'vertical');
    await program.settled();
    expect(await mainVisible(program)).toBe(false);
    await item('Activate', '0', '0');
    await waitFor('the main window to show', () => mainVisible(program));
  });

  sharedCases(() => ({ desktop, program }));
});

describe('the StatusNotifierItem across a panel restart', () => {
  let desktop: Desktop;
  let panel: Panel;
  let program: Program;

  beforeAll(async () => {
    desktop = await Desktop.start();
    panel = await Panel.start(desktop);
    program = await desktop.launch();
    await program.waitPainted();
    await waitFor('the item', async () => (await panel.registeredItems()).length === 1);
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
  });

  it('falls back to the status icon while the panel is gone and registers again when it returns', async () => {
    const [before] = await panel.registeredItems();
    await panel.quit();
    await waitFor('the fallback icon', async () => ((await program.tray('info')) as { kind: string }).kind === 'status-icon');
    await panel.launch();
    await waitFor('the item to register again', async () => (await panel.registeredItems()).length === 1);
    expect(await panel.registeredItems()).toEqual([before]);
    await waitFor('the item in the panel', async () => ((await program.tray('info')) as { kind: string }).kind === 'status-notifier');
    await waitFor('the icon to be drawn', async () => (await panel.spread()) > 0);
    // Exactly one icon: the legacy one leaves the panel's XEmbed tray again.
    await waitFor(
      'the second place in the tray to be empty',
      async () => (await panel.spread({ x: 32, y: 0, width: 32, height: 32 })) === 0,
    );

    await hideMain(program);
    await clickFirstIcon(desktop, 1);
    await waitFor('the main window to show', () => mainVisible(program));
  });
});

describe("the tray icon in xfce4-panel's XEmbed tray (no watcher on the program's bus)", () => {
  let desktop: Desktop;
  let panel: Panel;
  let program: Program;

  beforeAll(async () => {
    desktop = await Desktop.start();
    panel = await Panel.start(desktop, { ownBus: true });
    program = await desktop.launch();
    await program.waitPainted();
    await waitFor('the icon to be drawn', async () => (await panel.spread()) > 0);
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
  });

  it('is a status icon with the tooltip Qorvane, alone in the tray', async () => {
    expect(await program.tray('info')).toEqual({ kind: 'status-icon', labels: ['열기', '종료'], tooltip: 'Qorvane' });
    expect(await panel.registeredItems()).toEqual([]);
    expect(await panel.spread({ x: 32, y: 0, width: 32, height: 32 })).toBe(0);
  });

  sharedCases(() => ({ desktop, program }));
});
