// The overlay key under XWayland, on a real Wayland compositor: Debian's weston,
// nested in the test's X server through its x11 backend (so a key press takes a
// keyboard's way: into the compositor, which hands it to the client with the
// focus), with its kiosk shell (the window mapped last has the focus) and its
// XWayland. The program always draws through X11, so it runs on XWayland. Its
// root-window key grab hears the key while an X11 window (the game's stand-in,
// xev) has the focus, and not while a Wayland window (weston-eventdemo) has it.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Desktop, type Program, type Started, waitFor } from './harness';

describe('the overlay key under XWayland', () => {
  let desktop: Desktop;
  let weston: Started;
  let program: Program;
  let game: Started;
  let xwayland: NodeJS.ProcessEnv;
  let wayland: NodeJS.ProcessEnv;

  const overlayVisible = async () => (await program.window('overlay'))?.visible;
  /** Ctrl+Shift+F10 on the keyboard of the nested compositor. */
  const press = () => desktop.x('xdotool', ['key', 'ctrl+shift+F10']);
  /** Whether some X11 window has the keyboard focus on XWayland (none while a Wayland window has it). */
  const x11Focus = () =>
    desktop
      .x('env', [`DISPLAY=${xwayland.DISPLAY}`, 'xdotool', 'getwindowfocus'])
      .then((out) => Number(out.trim()) > 0)
      .catch(() => false);

  beforeAll(async () => {
    desktop = await Desktop.start();
    const socket = `qorvane-wl-${process.pid}`;
    weston = await desktop.spawnTool('weston', [
      '--backend=x11-backend.so',
      '--use-pixman',
      '--width=1280',
      '--height=720',
      `--socket=${socket}`,
      '--shell=kiosk-shell.so',
      '--xwayland',
      '--idle-time=0',
    ]);
    const display = await waitFor('XWayland', () => /xserver listening on display (:\d+)/.exec(weston.stderr)?.[1], 30_000);
    xwayland = { DISPLAY: display, WAYLAND_DISPLAY: socket };
    wayland = { WAYLAND_DISPLAY: socket };
    // The compositor's window has the test server's keyboard focus.
    const outer = await waitFor(
      'the compositor window',
      async () => (await desktop.x('xdotool', ['search', '--classname', '^weston-']).catch(() => '')).trim().split('\n')[0] || undefined,
    );
    await desktop.x('xdotool', ['windowactivate', '--sync', outer]);

    program = await desktop.launch({ env: xwayland });
    await program.waitPainted();
    expect((await program.call('set_overlay_enabled', { enabled: true })).ok).toBe(true);
    await waitFor('the overlay', overlayVisible);
    expect((await program.call('set_overlay_hotkey', { combo: 'Ctrl+Shift+F10' })).value).toEqual({ status: 'ok' });
    expect((await program.call('get_overlay_status')).value).toMatchObject({ xwayland: true });

    game = await desktop.spawnTool('stdbuf', ['-oL', 'xev', '-event', 'keyboard', '-event', 'focus'], { env: xwayland });
    await waitFor('the X11 game window to have the focus', () => game.stdout.includes('FocusIn'));
  }, 120_000);
  afterAll(async () => {
    await program?.stop();
    await game?.kill();
    await weston?.kill();
    await desktop?.close();
  });

  it('hears the key while an X11 window has the focus; the window does not get it', async () => {
    await press();
    await waitFor('the overlay to hide', async () => (await overlayVisible()) === false);
    await press();
    await waitFor('the overlay to show', overlayVisible);
    expect(game.stdout).toMatch(/keysym 0xffe3, Control_L/); // the game had the keyboard
    expect(game.stdout).not.toContain('keysym 0xffc7, F10'); // the grab took F10 from it
  });

  it('does not hear it while a Wayland window has the focus; it works again once an X11 window has it', async () => {
    const demo = await desktop.spawnTool('stdbuf', ['-oL', 'weston-eventdemo', '--log-key', '--log-focus'], { env: wayland });
    try {
      await waitFor('the Wayland window to have the focus', async () => demo.stdout.includes('focus') && !(await x11Focus()));
      await press();
      // The compositor gave the key to the Wayland window (F10 is keysym 65479) ...
      await waitFor('the key in the Wayland window', () => /unicode: 65479, state: released/.test(demo.stdout));
    } finally {
      await demo.kill();
    }
    await waitFor('the X11 window to have the focus again', x11Focus);
    // ... and XWayland, without the focus, never saw it. XWayland passes keys on in the order
    // the compositor hands them over, so once the X11 window has a later key, the program had
    // the overlay key before it had it at all; the next two turns of its loop have run the key's
    // handler, which queues the key's work ahead of the overlay command sent after it (the one
    // monitor again), and that command is answered only after the work before it has run.
    const before = game.stdout.length;
    await desktop.x('xdotool', ['key', 'a']);
    await waitFor('the later key in the X11 window', () => /keysym 0x61, a\)/.test(game.stdout.slice(before)));
    await program.settled();
    expect((await program.call('set_overlay_display', { index: 0 })).ok).toBe(true);
    expect(await overlayVisible()).toBe(true);
    await press();
    await waitFor('the overlay to hide', async () => (await overlayVisible()) === false);
  });
});
