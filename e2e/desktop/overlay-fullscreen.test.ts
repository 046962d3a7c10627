// The overlay over a focused full-screen window of another program (a game in
// "borderless full screen" asks the window manager for that state, which window
// managers stack above every "keep above" window). On openbox with xcompmgr and
// on xfwm4 with its own compositor: the widget is seen at its place over the
// full-screen window, a click there reaches that window, and the keyboard focus
// stays with it, whichever of the two came first.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { Desktop, type Program, SCREEN, type Started, waitFor } from './harness';
import { compareShots, grown, panelBox, screenshot } from './screen';

const ARTIFACTS = fileURLToPath(new URL('../artifacts', import.meta.url));

const WINDOW_MANAGERS = [
  { wm: 'openbox with xcompmgr', start: { compositor: true } },
  { wm: 'xfwm4 with its compositor', start: { windowManager: 'xfwm4' as const } },
];
const ORDERS = [
  { order: 'the full-screen window started after the overlay', overlayFirst: true },
  { order: 'the overlay switched on after the full-screen window', overlayFirst: false },
];

describe.each(WINDOW_MANAGERS)('on $wm', ({ start }) => {
  let desktop: Desktop;
  let program: Program;
  let game: Started | undefined;

  const overlayOn = async (enabled: boolean) => {
    expect((await program.call('set_overlay_enabled', { enabled })).ok).toBe(true);
    if (enabled) await waitFor('the overlay to show', async () => (await program.window('overlay'))?.visible);
  };
  /** A stand-in for the game: xev (its window named "game"), full-screen and active; it prints the clicks it gets. */
  const startGame = async () => {
    game = await desktop.spawnTool('stdbuf', ['-oL', 'xev', '-name', 'game', '-event', 'button']);
    const id = await waitFor('the game window', async () => {
      const out = await desktop.x('xdotool', ['search', '--onlyvisible', '--name', '^game$']).catch(() => '');
      return out.trim() ? Number(out.trim().split('\n')[0]) : undefined;
    });
    await desktop.x('wmctrl', ['-i', '-r', String(id), '-b', 'add,fullscreen']);
    await desktop.x('wmctrl', ['-i', '-a', String(id)]);
    await waitFor('the game full-screen and active', async () => {
      const state = await desktop.x('xprop', ['-id', String(id), '_NET_WM_STATE']);
      const geometry = await desktop.geometry(id);
      const active = Number((await desktop.x('xdotool', ['getactivewindow']).catch(() => '0')).trim());
      return (
        state.includes('_NET_WM_STATE_FULLSCREEN') && geometry.width === SCREEN.width && geometry.height === SCREEN.height && active === id
      );
    });
    return id;
  };

  beforeAll(async () => {
    desktop = await Desktop.start(start);
    program = await desktop.launch();
    await program.waitPainted();
    await program.requestClose(); // to the tray
    await waitFor('the main window to hide', async () => (await program.window('main'))?.visible === false);
  });
  // Each case starts from no game and no overlay, whatever the case before it left.
  afterEach(async () => {
    await game?.kill();
    game = undefined;
    if (program?.running) {
      await overlayOn(false);
      await waitFor('the overlay to hide', async () => (await program.window('overlay'))?.visible !== true);
    }
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
  });

  it.each(ORDERS)('$order', async ({ overlayFirst }) => {
    if (overlayFirst) await overlayOn(true);
    const id = await startGame();
    if (!overlayFirst) await overlayOn(true);
    const box = await waitFor('the widget', async () => (await panelBox(program)) ?? undefined);
    const overlayXid = (await program.window('overlay'))!.xid!;
    await waitFor('the overlay above the game', async () => (await desktop.rootChildren()).find((w) => w.mapped)?.id === overlayXid);
    // The game's window is white: the widget's dark panel shows at its place.
    let whiteShare = NaN;
    const withWidget = await waitFor('the widget on the screen', async () => {
      const shot = await screenshot(desktop);
      let white = 0;
      let all = 0;
      for (let y = box.y; y < box.y + box.height; y += 2) {
        for (let x = box.x; x < box.x + box.width; x += 2, all++) if (shot.at(x, y).every((c) => c === 255)) white++;
      }
      whiteShare = white / all;
      return white < all / 4 ? shot : undefined;
    }).catch(async (error: unknown) => {
      // What the screen and the stacking were when the widget did not show, for whoever reads the failure.
      mkdirSync(ARTIFACTS, { recursive: true });
      const name = join(ARTIFACTS, `overlay-fullscreen-${Date.now()}`);
      await desktop.x('import', ['-window', 'root', `${name}.png`]).catch(() => '');
      const stacking = await desktop.x('xwininfo', ['-root', '-children']).catch((e: unknown) => String(e));
      writeFileSync(`${name}.txt`, `widget box ${JSON.stringify(box)}, white share ${whiteShare}\n${stacking}`);
      throw new Error(`${error instanceof Error ? error.message : String(error)} (screen and stacking saved as ${name}.png and .txt)`);
    });

    // A click at the widget's place reaches the game; the focus stays with it.
    const x = box.x + (box.width >> 1);
    const y = box.y + (box.height >> 1);
    const clicks = game!.stdout.split('ButtonPress').length;
    await desktop.x('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
    await waitFor('the click in the game', () => game!.stdout.split('ButtonPress').length > clicks);
    expect(game!.stdout.slice(-400)).toContain(`root:(${x},${y})`);
    expect(Number((await desktop.x('xdotool', ['getactivewindow'])).trim())).toBe(id);
    const focus = Number((await desktop.x('xdotool', ['getwindowfocus'])).trim());
    expect(focus === id || (await desktop.x('xwininfo', ['-tree', '-id', String(id)])).includes(`0x${focus.toString(16)}`)).toBe(true);
    expect((await desktop.rootChildren()).find((w) => w.mapped)?.id).toBe(overlayXid);

    // Without the overlay the game looks the same everywhere but at the widget's place.
    await overlayOn(false);
    const plain = await waitFor('the game alone', async () => {
      const shot = await screenshot(desktop);
      return shot.at(x, y).every((c) => c === 255) ? shot : undefined;
    });
    const seen = compareShots(plain, withWidget, box, grown(box, 32));
    expect(seen.outsideCount).toBeGreaterThan(10_000);
    expect(seen.outsideDiffer).toBe(0);
    expect(seen.insideDiffer).toBeGreaterThan(seen.insideCount / 2);
  });
});
