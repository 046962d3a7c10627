// The overlay window against the real program: created on switch-on, one at most,
// covering the monitor, above other windows, without frame, focus or taskbar
// entry (an override-redirect window: the window manager does not manage it),
// click-through, destroyed on switch-off and taken along when the program ends.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Desktop, type Program, SCREEN, waitFor } from './harness';
import { oneCharacterDocument, plantAndReload } from './reliability-util';
import { processTable } from '../support/process-tree';

describe('the overlay window', () => {
  let desktop: Desktop;
  let program: Program;

  /** The overlay's X windows below the root that are shown. */
  const overlayWindows = async () => (await desktop.rootChildren()).filter((w) => w.role === 'overlay' && w.mapped);
  const setOverlay = async (enabled: boolean) => {
    expect(await program.call('set_overlay_enabled', { enabled })).toEqual({ ok: true, value: null });
  };
  /** Switches the overlay on (where it is not) and waits until its page runs in overlay mode. */
  const overlayShown = async () => {
    await setOverlay(true);
    const overlay = await waitFor('the overlay to show', async () => {
      const w = await program.window('overlay');
      return w?.visible ? w : undefined;
    });
    await waitFor('the overlay page', () =>
      program.eval<string>(`return document.documentElement.className;`, 'overlay').then((c) => c === 'overlay-page'),
    );
    return overlay;
  };

  beforeAll(async () => {
    desktop = await Desktop.start({ compositor: true });
    program = await desktop.launch();
    await program.waitPainted();
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
  });

  it('switching on creates one overlay covering the monitor: no frame, above, no taskbar entry, no focus', async () => {
    await setOverlay(false);
    await waitFor('no overlay', async () => (await program.window('overlay')) === undefined && (await overlayWindows()).length === 0);
    const mainXid = (await program.window('main'))!.xid!;
    await setOverlay(true);
    const overlay = await waitFor('the overlay to show', async () => {
      const w = await program.window('overlay');
      return w?.visible ? w : undefined;
    });
    expect(overlay).toMatchObject({
      x: 0,
      y: 0,
      width: SCREEN.width,
      height: SCREEN.height,
      decorated: false,
      acceptFocus: false,
      focusOnMap: false,
      skipTaskbar: true,
      skipPager: true,
    });
    // Override-redirect, on top of every shown window: the window manager neither
    // frames, resizes, focuses nor lists it (no taskbar or pager entry).
    expect(await overlayWindows()).toEqual([{ id: overlay.xid, role: 'overlay', mapped: true, overrideRedirect: true }]);
    expect((await desktop.rootChildren()).find((w) => w.mapped)?.id).toBe(overlay.xid);
    expect((await desktop.clientWindows()).filter((w) => w.role === 'overlay')).toEqual([]);
    expect(await desktop.geometry(overlay.xid!)).toMatchObject({ x: 0, y: 0, width: 1920, height: 1080, viewable: true });
    // The focus stayed with the main window.
    expect(Number((await desktop.x('xdotool', ['getactivewindow'])).trim())).toBe(mainXid);
  });

  it('runs the same page in overlay mode, on the same origin and storage, and refuses its commands', async () => {
    await overlayShown();
    await program.eval(`localStorage.setItem('qorvane-e2e-shared', 'from-main'); return null;`);
    const page = await waitFor('the overlay page', () =>
      program
        .eval<Record<string, unknown>>(
          `return {
            href: location.href,
            flag: window.__IS_OVERLAY__,
            mode: document.documentElement.className,
            shared: localStorage.getItem('qorvane-e2e-shared'),
            transparent: getComputedStyle(document.documentElement).backgroundColor,
          };`,
          'overlay',
        )
        .then((p) => (p.mode ? p : undefined)),
    );
    expect(page).toMatchObject({
      href: 'qorvane://app/index.html',
      flag: true,
      mode: 'overlay-page',
      shared: 'from-main',
    });
    for (const name of ['get_displays', 'get_overlay_status']) {
      const refused = await program.eval<{ ok: boolean; error?: string }>(
        `return await window.__QORVANE_IPC__.call('${name}', {}).then(() => ({ ok: true }), (e) => ({ ok: false, error: e.message }));`,
        'overlay',
      );
      expect(refused.ok).toBe(false);
      expect(refused.error).toMatch(/overlay/);
    }
  });

  it("shares the main view's web process", async () => {
    await overlayShown();
    const webProcesses = () => processTable().filter((p) => p.ppid === program.process.pid && p.name.startsWith('WebKitWebProces'));
    expect((await program.window('overlay'))?.visible).toBe(true);
    expect(webProcesses()).toHaveLength(1);
  });

  it('lets a click through to the window beneath', async () => {
    // xmessage ends with status 7 when its button is clicked.
    const beneath = await desktop.spawnTool('xmessage', ['-buttons', 'hit:7', '-geometry', '320x200+300+300', 'beneath']);
    const id = await waitFor('the window beneath', async () => {
      const out = await desktop.x('xdotool', ['search', '--name', '^xmessage$']).catch(() => '');
      return out.trim() ? Number(out.trim().split('\n')[0]) : undefined;
    });
    const tree = await desktop.x('xwininfo', ['-tree', '-id', String(id)]);
    // The button is the lowest child widget: "WxH+x+y  +absX+absY".
    const children = [...tree.matchAll(/(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)/g)].map((m) => ({
      w: Number(m[1]),
      h: Number(m[2]),
      x: Number(m[3]),
      y: Number(m[4]),
    }));
    const button = children.reduce((a, b) => (b.y > a.y ? b : a));
    // The overlay is above it (the topmost shown window), over the whole screen.
    const overlay = await overlayShown();
    await waitFor('the overlay on top', async () => (await desktop.rootChildren()).find((w) => w.mapped)?.id === overlay.xid);

    await desktop.x('xdotool', ['mousemove', String(button.x + (button.w >> 1)), String(button.y + (button.h >> 1)), 'click', '1']);
    expect(await beneath.waitExit(10_000)).toEqual({ code: 7, signal: null });
  });

  it('two switch-ons at once leave one window; moving to an absent monitor keeps it on the first', async () => {
    const results = await program.eval<unknown[]>(
      `return await Promise.all([window.desktop.setOverlayEnabled(true), window.desktop.setOverlayEnabled(true), window.desktop.setOverlayDisplay(5), window.desktop.setOverlayEnabled(true)]);`,
    );
    expect(results).toEqual([null, null, null, null]);
    expect(await overlayWindows()).toHaveLength(1);
    expect((await program.windows()).filter((w) => w.label === 'overlay')).toHaveLength(1);
    const overlay = (await program.window('overlay'))!;
    expect(await desktop.geometry(overlay.xid!)).toMatchObject({ x: 0, y: 0, width: 1920, height: 1080 });
    expect((await program.call('set_overlay_display', { index: 0 })).ok).toBe(true);
  });

  it('switching off destroys the window; switching on again makes a new one with a fresh page', async () => {
    const old = await overlayShown();
    await program.eval(`window.__overlayMark = 1; return null;`, 'overlay');
    await setOverlay(false);
    expect(await program.window('overlay')).toBeUndefined();
    await waitFor('the overlay to leave the screen', async () => (await overlayWindows()).length === 0);
    await expect(desktop.geometry(old.xid!)).rejects.toThrow(/BadWindow|No such window/); // the X window is gone
    await setOverlay(false); // no overlay: nothing happens, no error

    await setOverlay(true);
    const fresh = await waitFor('a new overlay', async () => {
      const w = await program.window('overlay');
      return w?.visible ? w : undefined;
    });
    expect(fresh.xid).not.toBe(old.xid);
    await waitFor('the new overlay page', () =>
      program.eval<string>(`return document.documentElement.className;`, 'overlay').then((c) => c === 'overlay-page'),
    );
    expect(await program.eval(`return window.__overlayMark === undefined;`, 'overlay')).toBe(true);
  });

  it('a task ticked in the main window shows in the overlay at once, without its periodic reading', async () => {
    // The stored settings keep the overlay on: the reloaded main screen says so to the shell.
    const document = { ...JSON.parse(oneCharacterDocument()), settings: { overlayEnabled: true } };
    await plantAndReload(program, JSON.stringify(document));
    const gold = () =>
      program.eval<string | null>(`const el = document.querySelector('.ov-gold .ov-value'); return el ? el.textContent : null;`, 'overlay');
    // The one gold earner's only raid, 지평 1단, is worth 30,000 unearned until it is ticked.
    await waitFor('the overlay to show 30,000 G unearned', async () => (await gold()) === '30,000 G');
    // The overlay page's timers stopped (its reading every two seconds among them): only the
    // notice of the change can redraw it now.
    expect(
      await program.eval<number>(
        `const last = setTimeout(() => {}, 0); for (let id = 1; id <= last; id++) clearInterval(id); return last;`,
        'overlay',
      ),
    ).toBeGreaterThan(0);
    await program.eval(`document.querySelector('.char-card [data-task-id="raid:지평 1단"]').click(); return null;`);
    expect(
      await waitFor('the overlay to redraw', async () => {
        const text = await gold();
        return text !== '30,000 G' ? text : undefined;
      }),
    ).toBe('0 G');
  });

  it('quitting with the overlay on ends with 0 and takes the overlay and every process along', async () => {
    await overlayShown();
    expect(await program.eval(`setTimeout(() => window.desktop.quit(), 0); return null;`)).toBeNull();
    expect(await program.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
    await waitFor(
      'the windows to go',
      async () => (await desktop.clientWindows()).filter((w) => w.role === 'main').length === 0 && (await overlayWindows()).length === 0,
      10_000,
    );
    // Nothing went wrong on the way: no GTK or GLib criticals or warnings.
    expect(program.process.stderr).not.toMatch(/CRITICAL|Gtk-WARNING|GLib-WARNING|GLib-GObject-WARNING/);
    // The web processes end with the program.
    await waitFor(
      'the web processes to end',
      async () => {
        try {
          process.kill(-program.process.pid, 0);
          return false;
        } catch {
          return true;
        }
      },
      10_000,
    );
  });
});
