// The overlay with and without a compositor. Without one, transparent pixels
// draw black: the overlay window then shows only the widget's box, and the
// windows beneath stay visible everywhere else. With one, the window covers the
// whole monitor as before. A compositor that starts or stops while the overlay
// is on is followed, and the overlay settings say when a compositor is missing.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { KEY } from '../support/documents';
import { Desktop, type Program, SCREEN, type Started, waitFor } from './harness';
import { compareShots, grown, panelBox, type Rect, screenshot, type Shot, xWindowShape } from './screen';
import { NO_COMPOSITOR_NOTE } from '../../ui/overlay/OverlaySettingsDialog';

type Status = { compositor: boolean; hotkey: string; xwayland: boolean };

describe.each([
  { name: 'without a compositor', compositor: false },
  { name: 'with xcompmgr', compositor: true },
])('the overlay $name', ({ compositor }) => {
  let desktop: Desktop;
  let program: Program;
  let beneath: Started;
  let before: Shot;

  const status = async () => (await program.call('get_overlay_status')).value as Status;
  const overlayXid = async () => (await program.window('overlay'))!.xid!;
  /** The panel's box once the page has drawn it. */
  const drawnPanel = () => waitFor('the widget', async () => (await panelBox(program)) ?? undefined);
  /** The overlay's bounding shape once it is `want` (undefined: the whole window). */
  const shapeBecomes = (want: Rect | undefined) =>
    waitFor(`the overlay's shape ${JSON.stringify(want ?? 'whole')}`, async () => {
      const shape = (await xWindowShape(desktop, await overlayXid())).bounding;
      const same =
        shape && want
          ? shape.x === want.x && shape.y === want.y && shape.width === want.width && shape.height === want.height
          : !shape && !want;
      if (!same) throw new Error(`the shape is ${JSON.stringify(shape ?? 'whole')}`);
      return true;
    });

  beforeAll(async () => {
    desktop = await Desktop.start({ compositor });
    await desktop.x('xsetroot', ['-solid', '#2a6f4e']);
    // A window beneath the widget's default place (the top right).
    beneath = await desktop.spawnTool('xmessage', ['-geometry', '760x420+1100+0', 'beneath the overlay']);
    await waitFor(
      'the window beneath',
      async () => (await desktop.x('xdotool', ['search', '--name', '^xmessage$']).catch(() => '')).trim() !== '',
    );
    program = await desktop.launch();
    await program.waitPainted();
    // The main window in the tray: only the desktop and the window beneath are left.
    await program.requestClose();
    await waitFor('the main window to hide', async () => (await program.window('main'))?.visible === false);
    await waitFor('the compositor, as the shell sees it', async () => (await status()).compositor === compositor);
    before = await screenshot(desktop);
  });
  afterAll(async () => {
    await program?.stop();
    await beneath?.kill();
    await desktop?.close();
  });

  it('shows the widget at its place and the windows beneath everywhere else', async () => {
    expect((await program.call('set_overlay_enabled', { enabled: true })).ok).toBe(true);
    await waitFor('the overlay to show', async () => (await program.window('overlay'))?.visible);
    const box = await drawnPanel();
    // The default place: anchored 80 % across and 4 % down the monitor.
    expect(box.x + box.width / 2).toBeGreaterThan(SCREEN.width * 0.6);
    expect(box.y).toBeLessThan(SCREEN.height * 0.2);
    const overlay = await program.window('overlay');
    expect(overlay).toMatchObject({ x: 0, y: 0, width: SCREEN.width, height: SCREEN.height });
    await shapeBecomes(compositor ? undefined : box);

    // The shadow of the panel (with a compositor) reaches a little beyond its box.
    // The compositor draws the shaped window on its own time: look until the panel shows.
    let seen = compareShots(before, await screenshot(desktop), box, grown(box, 32));
    await waitFor('the panel to be drawn', async () => {
      seen = compareShots(before, await screenshot(desktop), box, grown(box, 32));
      return seen.insideDiffer > seen.insideCount / 2;
    }).catch(() => undefined);
    expect(seen.outsideCount).toBeGreaterThan(10_000);
    expect(seen.outsideDiffer).toBe(0);
    expect(seen.insideDiffer).toBeGreaterThan(seen.insideCount / 2);
  });

  // Only without a compositor is the window cut to the widget's box, so only then
  // is there a shape to follow.
  if (!compositor) {
    it('follows a compositor that starts and stops while the overlay is on', async () => {
      const box = await drawnPanel();
      const xcompmgr = await desktop.spawnTool('xcompmgr', []);
      await waitFor('the compositor', async () => (await status()).compositor);
      await shapeBecomes(undefined); // transparent now: the whole window
      await xcompmgr.kill();
      await waitFor('no compositor', async () => !(await status()).compositor);
      await shapeBecomes(box);
    });

    it('follows the widget when the player moves it', async () => {
      const old = await drawnPanel();
      await program.eval(`
        const doc = JSON.parse(localStorage.getItem(${JSON.stringify(KEY)}));
        doc.settings = { ...doc.settings, overlay: { ...(doc.settings.overlay ?? {}), posX: 10, posY: 70 } };
        localStorage.setItem(${JSON.stringify(KEY)}, JSON.stringify(doc));
        return null;`);
      const moved = await waitFor('the widget to move', async () => {
        const box = await panelBox(program);
        return box && box.x < old.x ? box : undefined;
      });
      await shapeBecomes(moved);
    });
  }

  it('the overlay settings say a compositor is needed only while none runs', async () => {
    await program.tray('left-release');
    await waitFor('the main window', async () => (await program.window('main'))?.visible);
    // The page's questions to the shell are counted, so the note is looked at only
    // once an answer has been drawn: the next question follows the drawing.
    await program.eval(`
      const bridge = window.desktop;
      const ask = bridge.getOverlayStatus.bind(bridge);
      window.__statusAsked = 0;
      bridge.getOverlayStatus = () => { window.__statusAsked += 1; return ask(); };
      document.querySelector('.gear').click();
      await new Promise((r) => setTimeout(r, 0));
      [...document.querySelectorAll('.settings-dialog .btn')].find((b) => b.textContent === '오버레이 설정').click();
      return null;`);
    const asked = () => program.eval<number>(`return window.__statusAsked;`);
    const noteShown = () =>
      program.eval<boolean>(
        `return [...document.querySelectorAll('.ov-settings [role=note]')].some((n) => n.textContent === ${JSON.stringify(NO_COMPOSITOR_NOTE)});`,
      );
    /** Whether the note shows after the dialog has drawn an answer given from now on. */
    const noteAfterNextAnswer = async () => {
      const from = await asked();
      await waitFor('a question answered and the next one asked', async () => (await asked()) >= from + 2);
      return noteShown();
    };
    expect(await noteAfterNextAnswer()).toBe(!compositor);
    if (compositor) return;
    // A compositor started while the dialog is open takes the note away; stopped, it brings it back.
    const xcompmgr = await desktop.spawnTool('xcompmgr', []);
    try {
      await waitFor('the note to go', async () => !(await noteShown()));
      expect((await status()).compositor).toBe(true);
    } finally {
      await xcompmgr.kill();
    }
    await waitFor('the note to come back', noteShown);
  });
});
