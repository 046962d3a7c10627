// Start and end of the real program: the release build without the test seam,
// signals, and a start-up that fails.
import { existsSync, readFileSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it, onTestFinished } from 'vitest';
import { mappedFiles, processEnvironment, processTree } from '../support/process-tree';
import { Desktop, RELEASE_BINARY, TESTABLE_BINARY, waitFor } from './harness';

/** What the program itself adds to the environment its web and network processes inherit. */
const PROGRAM_ENVIRONMENT = { WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR: '1' };

/** The GL driver and LLVM, which software rendering loads with it. */
const glLibraries = (pid: number) => mappedFiles(pid).filter((file) => /_dri\.so|libLLVM|libGLX_mesa|libEGL_mesa/.test(file));

describe('start and end of the program', () => {
  let desktop: Desktop;

  beforeAll(async () => {
    desktop = await Desktop.start();
  });
  afterAll(async () => {
    await desktop?.close();
  });

  it('the release program contains no test seam and ignores QORVANE_TEST_SOCKET', async () => {
    expect(readFileSync(RELEASE_BINARY).includes('QORVANE_TEST_SOCKET')).toBe(false);
    expect(readFileSync(TESTABLE_BINARY).includes('QORVANE_TEST_SOCKET')).toBe(true);

    const socket = `${desktop.root}/release-seam.sock`;
    const program = await desktop.launch({ binary: 'release', args: ['--ignored', 'x'], env: { QORVANE_TEST_SOCKET: socket } });
    onTestFinished(() => program.stop());
    const id = await waitFor(
      'the release window',
      async () => {
        const out = await desktop.x('xdotool', ['search', '--onlyvisible', '--name', '^Qorvane$']).catch(() => '');
        return out.trim() ? Number(out.trim()) : undefined;
      },
      60_000,
    );
    expect(await desktop.geometry(id)).toMatchObject({ width: 1180, height: 860, viewable: true });
    // The testable program opens its seam before it creates the main window: with the
    // window shown, a seam would be there already.
    expect(existsSync(socket)).toBe(false);
    expect(program.process.running).toBe(true);

    process.kill(program.process.pid, 'SIGTERM');
    expect(await program.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
  });

  it.each([
    { what: 'as started', env: {} as Record<string, string>, uiWithoutGl: true },
    {
      what: 'with a GL choice and a library path of the user',
      env: {
        GDK_GL: 'gles',
        __EGL_VENDOR_LIBRARY_FILENAMES: '/usr/share/glvnd/egl_vendor.d/50_mesa.json',
        LD_LIBRARY_PATH: '/nonexistent/lib',
      },
      uiWithoutGl: false,
    },
  ])(
    'the UI process loads no GL driver, and the web and network processes get the environment as started: $what',
    async ({ env, uiWithoutGl }) => {
      const program = await desktop.launch({ env });
      onTestFinished(() => program.stop());
      await program.waitPainted(60_000);
      // The kernel keeps a process's environment as it was started with: for the
      // program, as the user started it (it never starts itself again).
      const started = processEnvironment(program.process.pid);
      for (const [name, value] of Object.entries(env)) expect([name, started[name]]).toEqual([name, value]);
      const tree = processTree(program.process.pid);
      expect(tree.map((p) => p.name).sort()).toEqual(['WebKitNetworkPr', 'WebKitWebProces', 'qorvane-testabl']);
      for (const child of tree.filter((p) => p.pid !== program.process.pid)) {
        expect([child.name, processEnvironment(child.pid)]).toEqual([child.name, { ...started, ...PROGRAM_ENVIRONMENT }]);
      }
      // Where the user chose, the UI process follows that choice and loads GL as before.
      if (uiWithoutGl) expect(glLibraries(program.process.pid)).toEqual([]);
      else expect(glLibraries(program.process.pid).length).toBeGreaterThan(0);
      // The web process paints with the EGL the user has.
      const web = tree.find((p) => p.name.startsWith('WebKitWebProc'))!;
      expect(glLibraries(web.pid).length).toBeGreaterThan(0);
    },
  );

  it('the main window shows the page colour #0E1117 before the page paints, never white', async () => {
    const program = await desktop.launch();
    onTestFinished(() => program.stop());
    const samples: string[] = [];
    let xid: number | undefined;
    for (const deadline = Date.now() + 60_000; Date.now() < deadline;) {
      const painted = await program.request<{ painted: boolean }>('painted');
      if (painted.painted) break;
      xid ??= (await program.window('main'))?.xid;
      if (xid !== undefined) {
        const g = await desktop.geometry(xid).catch(() => undefined);
        if (g?.viewable) {
          const at = `1x1+${g.x + (g.width >> 1)}+${g.y + 600}`;
          const pixel = await desktop.x('import', ['-window', 'root', '-depth', '8', '-crop', at, 'txt:-']);
          const rgb = /srgba?\((\d+),(\d+),(\d+)/.exec(pixel);
          if (rgb)
            samples.push(
              rgb
                .slice(1, 4)
                .map((c) => Number(c).toString(16).padStart(2, '0'))
                .join('')
                .toUpperCase(),
            );
        }
      }
    }
    expect(samples.length).toBeGreaterThan(0);
    expect(samples.filter((hex) => hex !== '0E1117')).toEqual([]);
    await program.tray('menu-quit');
    expect(await program.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
  });

  it('a launch while the running program is ending waits for it and starts as the one instance', async () => {
    // Every call to the program's name on the session bus (its single-instance service).
    const calls = await desktop.spawnTool('stdbuf', [
      '-oL',
      'dbus-monitor',
      '--session',
      "type='method_call',destination='com.qet.homework'",
    ]);
    onTestFinished(() => calls.kill());
    await waitFor('the bus monitor', () => calls.stdout.includes('NameLost'));
    const ending = await desktop.launch();
    onTestFinished(async () => {
      if (ending.running) process.kill(ending.process.pid, 'SIGCONT');
      await ending.stop();
    });
    await ending.waitPainted();
    // The quit, and a question answered once the quit has run: the windows are gone.
    const [, windows] = await Promise.all([ending.tray('menu-quit'), ending.windows()]);
    expect(windows.filter((w) => w.visible)).toEqual([]);
    // Held in its end (however slow the machine), while the next launch reaches it.
    process.kill(ending.process.pid, 'SIGSTOP');
    expect(ending.running).toBe(true);
    const next = await desktop.launch({ connect: false });
    onTestFinished(() => next.stop());
    // Its first call to the instance it found (the actions it offers) waits for the held program.
    await waitFor('the next launch to call the ending program', () => /member=(DescribeAll|CommandLine)/.test(calls.stdout));
    process.kill(ending.process.pid, 'SIGCONT');
    expect(await ending.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
    await next.connect();
    await next.waitPainted();
    expect((await next.window('main'))?.visible).toBe(true);
    await next.tray('menu-quit');
    expect(await next.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
    expect(next.process.stderr).not.toMatch(/CRITICAL|Gtk-WARNING|GLib-WARNING|GLib-GObject-WARNING/);
  });

  it.each(['SIGTERM', 'SIGINT'] as const)('%s ends the program cleanly with 0', async (signal) => {
    const program = await desktop.launch();
    onTestFinished(() => program.stop());
    await program.waitPainted();
    process.kill(program.process.pid, signal);
    expect(await program.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
  });

  it.each([
    ['a display that does not exist', { DISPLAY: ':4093' }],
    ['no display at all', { DISPLAY: '' }],
  ])('with %s start-up fails with 101 and says why on stderr', async (_, env) => {
    const program = await desktop.launch({ binary: 'release', env });
    expect(await program.process.waitExit(15_000)).toEqual({ code: 101, signal: null });
    expect(program.process.stderr).toMatch(/^error while running application Qorvane: .*display/m);
  });
});
