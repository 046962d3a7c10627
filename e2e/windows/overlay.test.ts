// The overlay window and the monitor list of the Windows backend
// (src/platform/win32/layered_overlay.cpp, monitors.cpp) under Wine on an X
// server with two monitors: a 1920×1080 primary and a 1280×1024 one at its right.
// The window has the click-through, topmost, no-activate and tool-window styles,
// is layered with a constant alpha and no colour key (without a redirection
// bitmap when made for visual hosting), takes the second monitor's rectangle,
// and showing it leaves the focus with the window that had it.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { type Desktop, waitFor } from '../desktop/harness';
import { layouts, plugSecond, unplugSecond } from '../desktop/monitors';
import { type Probe, ProbeSession } from './wine';

// The extended and plain window styles (winuser.h).
const WS_EX = {
  TOPMOST: 0x8,
  TRANSPARENT: 0x20,
  TOOLWINDOW: 0x80,
  LAYERED: 0x80000,
  NOACTIVATE: 0x8000000,
  APPWINDOW: 0x40000,
  NOREDIRECTIONBITMAP: 0x200000,
};
const WS = { POPUP: 0x80000000, CAPTION: 0xc00000, THICKFRAME: 0x40000, VISIBLE: 0x10000000 };

interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}
interface OverlayInfo {
  exStyle: number;
  style: number;
  visible: boolean;
  foreground: boolean;
  rect: Rect;
  xid: number;
  layered: { alpha: number; colourKey: boolean; constantAlpha: boolean } | null;
}
const has = (value: number, bit: number) => (value & bit) >>> 0 === bit >>> 0;

describe('the overlay window under Wine on two monitors', () => {
  let desktop: Desktop;
  let probe: Probe;
  const [first, second] = layouts.hd;

  let session: ProbeSession;

  beforeAll(async () => {
    session = await ProbeSession.start({ xorg: true }, (d) => plugSecond(d));
    ({ desktop, probe } = session as Required<ProbeSession>);
  });

  afterAll(() => session?.close());

  it('lists both monitors in physical pixels with their scale, the primary marked', async () => {
    // Wine 8 has no per-monitor v2 and runs every program per-monitor aware: the
    // set-up falls back and reports what holds.
    const dpi = await probe.request<{ enabled: string; now: string }>('dpi');
    expect(['per-monitor-v2', 'per-monitor']).toContain(dpi.enabled);
    expect(dpi.now).toBe(dpi.enabled === 'per-monitor-v2' ? 'per-monitor-v2' : 'per-monitor');
    const monitors = await probe.request<(Rect & { name: string; scale: number; primary: boolean })[]>('monitors');
    expect(monitors.map(({ x, y, width, height, primary, scale }) => ({ x, y, width, height, primary, scale }))).toEqual([
      { x: first.x, y: first.y, width: first.width, height: first.height, primary: true, scale: 1 },
      { x: second.x, y: second.y, width: second.width, height: second.height, primary: false, scale: 1 },
    ]);
    expect(monitors.map((m) => m.name)).toEqual(['\\\\.\\DISPLAY1', '\\\\.\\DISPLAY2']);
  });

  it.each(['visual', 'windowed'])('is created hidden with the overlay styles for %s hosting', async (hosting) => {
    expect(await probe.request('overlay', hosting)).toBe(true);
    const info = await probe.request<OverlayInfo>('overlay-info');
    for (const bit of [WS_EX.LAYERED, WS_EX.TRANSPARENT, WS_EX.TOPMOST, WS_EX.NOACTIVATE, WS_EX.TOOLWINDOW]) {
      expect(has(info.exStyle, bit), `extended style ${bit.toString(16)} of ${info.exStyle.toString(16)}`).toBe(true);
    }
    // Only the composition visual is shown of a window made for visual hosting.
    expect(has(info.exStyle, WS_EX.NOREDIRECTIONBITMAP)).toBe(hosting === 'visual');
    // Opaque as a whole, the pixels' own alpha doing the rest: a colour key would
    // never reach the web view's content.
    expect(info.layered).toEqual({ alpha: 255, colourKey: false, constantAlpha: true });
    expect(has(info.exStyle, WS_EX.APPWINDOW)).toBe(false); // it would bring back the taskbar button
    expect(has(info.style, WS.POPUP)).toBe(true);
    expect(info.style & (WS.CAPTION | WS.THICKFRAME)).toBe(0);
    expect(info.visible).toBe(false);
  });

  it('shows on the second monitor without taking the focus from the window that has it', async () => {
    // The game the overlay sits over, holding the focus on the second monitor.
    const game = await probe.request<{ xid: number }>(
      'game',
      String(second.x),
      String(second.y),
      String(second.width),
      String(second.height),
    );
    await waitFor('the game window to be active', async () => (await probe.request<{ game: boolean }>('foreground')).game);
    const active = () =>
      desktop.x('xprop', ['-root', '_NET_ACTIVE_WINDOW']).then((out) => parseInt(/0x[0-9a-f]+/i.exec(out)?.[0] ?? '0', 16));
    await waitFor('the window manager to activate the game', async () => (await active()) === game.xid);

    expect(await probe.request('overlay-place', '1')).toEqual({ x: second.x, y: second.y, width: second.width, height: second.height });
    await probe.request('overlay-click-through');
    await probe.request('overlay-show');
    const info = await waitFor('the overlay to be shown', async () => {
      const i = await probe.request<OverlayInfo>('overlay-info');
      return i.visible ? i : undefined;
    });
    expect(info.rect).toEqual({ x: second.x, y: second.y, width: second.width, height: second.height });
    expect(has(info.exStyle, WS_EX.TRANSPARENT) && has(info.exStyle, WS_EX.LAYERED)).toBe(true);

    // The X window lands on the second monitor's rectangle, above the others.
    await waitFor('the overlay on the screen', async () => {
      const g = await desktop.geometry(info.xid);
      return g.viewable && g.x === second.x && g.y === second.y && g.width === second.width && g.height === second.height;
    });
    const state = await desktop.x('xprop', ['-id', String(info.xid), '_NET_WM_STATE']);
    expect(state).toContain('_NET_WM_STATE_ABOVE');
    expect(state).toContain('_NET_WM_STATE_SKIP_TASKBAR');

    // A click on the overlay reaches the game beneath it. The game's report of
    // the click is the moment to look at the focus: the window manager handles a
    // click before the window under it gets it (the click to focus), Wine turns
    // the X focus changes that came before the click into Win32 ones before it
    // hands the click over, and Win32 activates the clicked window before its
    // button message.
    const from = probe.events.length;
    const [cx, cy] = [second.x + 300, second.y + 200];
    await desktop.x('xdotool', ['mousemove', String(cx), String(cy), 'click', '1']);
    await probe.waitEvent('game-click', (f) => f[0] === String(cx) && f[1] === String(cy), 20_000, from);

    expect(info.foreground).toBe(false);
    expect(await probe.request('foreground')).toEqual({ game: true, overlay: false });
    expect(await active()).toBe(game.xid);
  });

  it('hides and shows again, and closes', async () => {
    await probe.request('overlay-hide');
    expect((await probe.request<OverlayInfo>('overlay-info')).visible).toBe(false);
    await probe.request('overlay-show');
    expect((await probe.request<OverlayInfo>('overlay-info')).visible).toBe(true);
    expect(await probe.request('foreground')).toEqual({ game: true, overlay: false });
    await probe.request('overlay-close');
    await expect(probe.request('overlay-info')).rejects.toThrow('no overlay window');
  });

  it('sees a monitor taken away and plugged in again, and hears the change', async () => {
    // Wine follows the X server's monitors but sends no WM_DISPLAYCHANGE: the probe
    // broadcasts it to every top-level window, as Windows does. The watcher says
    // nothing until then: the broadcast is handled (the watcher's window belongs to
    // the probe's thread, which sends it) before the request answers, after
    // everything that reached the watcher since it was made.
    const watching = probe.events.length;
    expect(await probe.request('watch-monitors')).toBe(true);
    await unplugSecond(desktop);
    await waitFor('one monitor', async () => (await probe.request<Rect[]>('monitors')).length === 1);
    expect((await probe.request<Rect[]>('monitors')).map((m) => m.width)).toEqual([first.width]);
    await probe.request('display-change');
    await probe.waitEvent('monitors-changed', (f) => f[0] === '1', 20_000, watching);
    expect(probe.events.slice(watching).filter((e) => e[0] === 'monitors-changed')).toEqual([['monitors-changed', '1']]);
    const from = probe.events.length;
    await plugSecond(desktop);
    await waitFor('two monitors', async () => (await probe.request<Rect[]>('monitors')).length === 2);
    await probe.request('display-change');
    await probe.waitEvent('monitors-changed', (f) => f[0] === '2', 20_000, from);
    expect((await probe.request<Rect[]>('monitors')).map((m) => m.width)).toEqual([first.width, second.width]);
  });
});
