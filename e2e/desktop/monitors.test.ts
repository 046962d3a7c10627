// Real monitors: an Xorg server with two (monitors.ts), in two layouts (scale 1
// and GDK_SCALE=2). The overlay covers the chosen monitor's rectangle in physical
// pixels, the overlay settings list both monitors with the primary marked,
// choosing the other one moves the overlay, and a monitor taken away at run time
// sends the overlay to the first monitor (back to its own when it returns); a
// main window hidden on a monitor that goes away comes back on the primary one.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { KEY } from '../support/documents';
import { Desktop, type Program, waitFor } from './harness';
import { type Output, layouts, listMonitors, plugSecond, unplugSecond } from './monitors';

/** Opens ⚙️ 설정 → 오버레이 설정 in the main page and returns the monitor chooser's option texts. */
const openOverlaySettings = (program: Program) =>
  program.eval<string[]>(`
    const byText = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
    if (!byText('닫기')) {
      document.querySelector('button[aria-label="설정"]').click();
      for (let i = 0; i < 50 && !byText('오버레이 설정'); ++i) await new Promise((r) => setTimeout(r, 100));
      byText('오버레이 설정').click();
    }
    for (let i = 0; i < 50; ++i) {
      const select = [...document.querySelectorAll('.setting-row')].find((r) => r.textContent.startsWith('모니터'))?.querySelector('select');
      if (select) return [...select.options].map((o) => o.textContent);
      await new Promise((r) => setTimeout(r, 100));
    }
    return [];`);

/** Picks a monitor in the open overlay settings, as the player does. */
const chooseMonitor = (program: Program, index: number) =>
  program.eval(`
    const select = [...document.querySelectorAll('.setting-row')].find((r) => r.textContent.startsWith('모니터')).querySelector('select');
    select.value = '${index}';
    select.dispatchEvent(new Event('change', { bubbles: true }));
    return null;`);

const storedDisplay = (program: Program) =>
  program.eval<number>(`return JSON.parse(localStorage.getItem(${JSON.stringify(KEY)})).settings.overlay.display;`);

/** Waits until the overlay's X window covers `m` (xwininfo: physical pixels) and the seam says the same. */
async function overlayCovers(desktop: Desktop, program: Program, m: Output) {
  const want = { x: m.x, y: m.y, width: m.width, height: m.height };
  return waitFor(
    `the overlay on ${m.name}`,
    async () => {
      const w = await program.window('overlay');
      if (!w?.visible || !w.xid) return undefined;
      const g = await desktop.geometry(w.xid);
      const seen = { x: g.x, y: g.y, width: g.width, height: g.height };
      const seam = { x: w.x, y: w.y, width: w.width, height: w.height };
      return JSON.stringify(seen) === JSON.stringify(want) && JSON.stringify(seam) === JSON.stringify(want) && g.viewable;
    },
    20_000,
  );
}

// The two layouts: a 1920×1080 primary at scale 1, and a 3840×2160 one at GDK_SCALE=2, where
// sizes and places must stay right in physical pixels; each with a 1280×1024 monitor at its right.
const LAYOUTS = [
  { name: 'a 1920×1080 primary, scale 1', layout: layouts.hd, scale: 1, labels: ['1920×1080 (주)', '1280×1024'] },
  { name: 'a 3840×2160 primary, GDK_SCALE=2', layout: layouts.uhd, scale: 2, labels: ['3840×2160 (주)', '1280×1024'] },
];

describe.each(LAYOUTS)('two monitors: $name', ({ layout, scale, labels }) => {
  const [first, second] = layout;
  let desktop: Desktop;
  let program: Program;

  beforeAll(async () => {
    desktop = await Desktop.start({ xorg: true });
    await plugSecond(desktop, layout);
    program = await desktop.launch({ env: scale === 1 ? {} : { GDK_SCALE: String(scale) } });
    await program.waitPainted();
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
  });

  /** The overlay on, and the monitor `index` chosen in the overlay settings as the player does. */
  const overlayChosenOn = async (index: number) => {
    expect(await program.call('set_overlay_enabled', { enabled: true })).toEqual({ ok: true, value: null });
    expect(await openOverlaySettings(program)).toHaveLength(2);
    await chooseMonitor(program, index);
    await overlayCovers(desktop, program, layout[index]);
    expect(await storedDisplay(program)).toBe(index);
  };

  it(`opens the main window at 1180 × 860 logical pixels, ${1180 * scale} × ${860 * scale} physical`, async () => {
    const main = (await program.window('main'))!;
    expect([main.width, main.height]).toEqual([1180 * scale, 860 * scale]);
    const g = await desktop.geometry(main.xid!);
    expect([g.width, g.height]).toEqual([1180 * scale, 860 * scale]);
  });

  it("lists both monitors in the server's order with the primary marked, in the shell and in the overlay settings", async () => {
    expect((await listMonitors(desktop)).map((m) => [m.name, m.primary])).toEqual([
      ['DUMMY0', true],
      ['DUMMY1', false],
    ]);
    expect(await program.call('get_displays')).toEqual({
      ok: true,
      value: labels.map((label, index) => ({ index, label })),
    });
    expect(await openOverlaySettings(program)).toEqual(labels.map((label, i) => `모니터 ${i + 1} · ${label}`));
  });

  it('the overlay covers the chosen monitor in physical pixels, in the settings and by the command', async () => {
    await overlayChosenOn(0);
    await overlayChosenOn(1);
    expect(await program.call('set_overlay_display', { index: 0 })).toEqual({ ok: true, value: null });
    await overlayCovers(desktop, program, first);
    expect(await program.call('set_overlay_display', { index: 1 })).toEqual({ ok: true, value: null });
    await overlayCovers(desktop, program, second);
  });

  it('a monitor taken away sends its overlay to the first monitor, and its return brings the overlay back', async () => {
    await overlayChosenOn(1);
    await unplugSecond(desktop, layout);
    try {
      await overlayCovers(desktop, program, first);
      expect(await program.call('get_displays')).toEqual({ ok: true, value: [{ index: 0, label: labels[0] }] });
      // The open dialog keeps its list, and the player's choice stays.
      expect(await openOverlaySettings(program)).toEqual(labels.map((label, i) => `모니터 ${i + 1} · ${label}`));
      expect(await storedDisplay(program)).toBe(1);
    } finally {
      await plugSecond(desktop, layout);
    }
    await overlayCovers(desktop, program, second);
    expect(program.running).toBe(true);
  });
});

// Without a window manager nothing else mends a window placed off every monitor.
describe('a monitor taken away while the main window is hidden on it (no window manager)', () => {
  const [first, second] = layouts.hd;
  let desktop: Desktop;
  let program: Program;

  beforeAll(async () => {
    desktop = await Desktop.start({ xorg: true, windowManager: false });
    await plugSecond(desktop);
    program = await desktop.launch();
    await program.waitPainted();
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
  });

  it('the window comes back in the middle of the primary monitor; while its place still exists, there', async () => {
    const xid = (await program.window('main'))!.xid!;
    const moveTo = async (x: number, y: number) => {
      await desktop.x('xdotool', ['windowmove', String(xid), String(x), String(y)]);
      await waitFor(`the main window at ${x},${y}`, async () => (await program.window('main'))?.x === x);
    };
    let monitorsAfterHide: (() => Promise<void>) | undefined = undefined;
    const hideAndShow = async () => {
      await program.requestClose();
      await waitFor('the main window to hide', async () => (await program.window('main'))?.visible === false);
      if (monitorsAfterHide) await monitorsAfterHide();
      await program.tray('left-release');
      return waitFor('the main window to show', async () => {
        const w = await program.window('main');
        return w?.visible ? w : undefined;
      });
    };
    await moveTo(second.x + 80, 60);
    expect(await hideAndShow()).toMatchObject({ x: second.x + 80, y: 60 });

    monitorsAfterHide = () => unplugSecond(desktop);
    const main = await hideAndShow();
    expect(main).toMatchObject({
      x: first.x + (first.width - main.width!) / 2,
      y: first.y + (first.height - main.height!) / 2,
    });
  });
});
