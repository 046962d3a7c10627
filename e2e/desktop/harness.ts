// Shared set-up of the desktop end-to-end tests: a private X server (Xvfb) with a
// window manager (openbox) and a private D-Bus session, temporary HOME and XDG
// directories, the program itself, and a client of its test seam. Everything a
// test file starts runs in its own process group and is killed by close(). The
// benchmarks and `make run` without a display use the same private desktop.
import { spawn, execFile, type ChildProcess } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, existsSync, chmodSync, writeFileSync } from 'node:fs';
import { createConnection, type Socket } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeXorgConfig } from './monitors';

export const BUILD_DIR = fileURLToPath(new URL('../../build/cmake', import.meta.url));
export const RELEASE_BINARY = join(BUILD_DIR, 'qorvane');
export const TESTABLE_BINARY = join(BUILD_DIR, 'qorvane-testable');
export const SCREEN = { width: 1920, height: 1080 };

export const sleep = (ms: number) => new Promise<void>((ok) => setTimeout(ok, ms));

/**
 * Polls `probe` until it returns a value other than undefined/false, or throws after
 * `timeoutMs`. The deadline holds while a probe runs too: a probe that has not
 * answered by then fails the wait (it is left to settle on its own).
 */
export async function waitFor<T>(
  what: string,
  probe: () => Promise<T | undefined | false> | T | undefined | false,
  timeoutMs = 30_000,
  intervalMs = 100,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown;
  for (;;) {
    let timer: NodeJS.Timeout | undefined;
    const late = new Promise<{ late: true }>((ok) => {
      timer = setTimeout(() => ok({ late: true }), Math.max(0, deadline - Date.now()));
    });
    const outcome = await Promise.race([
      Promise.resolve()
        .then(probe)
        .then(
          (value) => ({ value }),
          (error: unknown) => ({ error }),
        ),
      late,
    ]);
    clearTimeout(timer);
    if ('late' in outcome) throw new Error(`timed out waiting for ${what}: a check was still running after ${timeoutMs} ms`);
    if ('error' in outcome) lastError = outcome.error;
    else if (outcome.value !== undefined && outcome.value !== false) return outcome.value as T;
    if (Date.now() >= deadline) {
      throw new Error(`timed out waiting for ${what}${lastError ? `: ${String(lastError)}` : ''}`);
    }
    await sleep(Math.min(intervalMs, Math.max(0, deadline - Date.now())));
  }
}

/**
 * Page script that returns once the shell has decided on every navigation the page started
 * before it: a navigation set by script starts on the page's next task and asks the shell
 * first, and the shell answers the page's messages in the order they come. A message to the
 * shell is sent after that task; its answer (a refusal included) comes after the decision.
 */
export const AFTER_NAVIGATION_DECIDED =
  'await new Promise((r) => setTimeout(r, 0));' +
  "await window.webkit.messageHandlers.qorvane.postMessage(JSON.stringify({ name: 'get_displays' })).then(() => 0, () => 0);";

/** Runs a command to completion; resolves with its stdout (rejects on a non-zero exit). */
export function run(cmd: string, args: string[], env: NodeJS.ProcessEnv): Promise<string> {
  return new Promise((ok, fail) => {
    execFile(cmd, args, { env, timeout: 20_000, maxBuffer: 16 << 20 }, (error, stdout, stderr) => {
      if (error) fail(new Error(`${cmd} ${args.join(' ')}: ${error.message} ${stderr}`));
      else ok(stdout);
    });
  });
}

function killGroup(child: ChildProcess, signal: NodeJS.Signals) {
  if (child.pid === undefined) return;
  try {
    process.kill(-child.pid, signal);
  } catch {
    /* already gone */
  }
}

function firstLine(stream: NodeJS.ReadableStream, what: string, timeoutMs = 20_000): Promise<string> {
  return new Promise((ok, fail) => {
    let text = '';
    const timer = setTimeout(() => fail(new Error(`no ${what} within ${timeoutMs} ms`)), timeoutMs);
    stream.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      const nl = text.indexOf('\n');
      if (nl >= 0) {
        clearTimeout(timer);
        ok(text.slice(0, nl).trim());
      }
    });
    stream.on('end', () => fail(new Error(`${what}: stream ended`)));
  });
}

export interface ExitResult {
  code: number | null;
  signal: NodeJS.Signals | null;
}

/** One process group started by the harness. */
export class Started {
  readonly exited: Promise<ExitResult>;
  stdout = '';
  stderr = '';
  exit?: ExitResult;
  constructor(readonly child: ChildProcess) {
    child.stdout?.on('data', (c: Buffer) => (this.stdout += c.toString()));
    child.stderr?.on('data', (c: Buffer) => (this.stderr += c.toString()));
    this.exited = new Promise((ok) => {
      child.on('exit', (code, signal) => {
        this.exit = { code, signal };
        ok(this.exit);
      });
      // A program that cannot be started at all counts as ended with 127.
      child.on('error', (error) => {
        this.stderr += String(error);
        this.exit ??= { code: 127, signal: null };
        ok(this.exit);
      });
    });
  }
  get pid() {
    return this.child.pid ?? -1;
  }
  get running() {
    return this.exit === undefined;
  }
  /** Waits for the exit; rejects after `timeoutMs`. */
  async waitExit(timeoutMs = 20_000): Promise<ExitResult> {
    let timer: NodeJS.Timeout | undefined;
    const timeout = new Promise<never>((_, fail) => {
      timer = setTimeout(() => fail(new Error(`pid ${this.pid} still running after ${timeoutMs} ms`)), timeoutMs);
    });
    try {
      return await Promise.race([this.exited, timeout]);
    } finally {
      clearTimeout(timer);
    }
  }
  /** Ends the whole process group: TERM, then KILL. */
  async kill() {
    killGroup(this.child, 'SIGTERM');
    const done = await Promise.race([this.exited.then(() => true), sleep(3000).then(() => false)]);
    killGroup(this.child, 'SIGKILL');
    if (!done) await Promise.race([this.exited, sleep(2000)]);
  }
}

export interface LaunchOptions {
  binary?: 'testable' | 'release';
  args?: string[];
  env?: NodeJS.ProcessEnv;
  /** Open the test seam (testable build only). Default true for the testable build. */
  seam?: boolean;
  /** Wait until the seam answers before resolving (default true); false resolves at once, and `connect()` waits later. */
  connect?: boolean;
}

/** A private desktop session: X server, window manager, session bus, temporary home. */
export class Desktop {
  readonly root: string;
  readonly home: string;
  readonly dataHome: string;
  readonly cacheHome: string;
  env: NodeJS.ProcessEnv = {};
  display = '';
  private started: Started[] = [];
  private sockets = 0;
  private profiles = 0;

  private constructor() {
    this.root = mkdtempSync(join(tmpdir(), 'qorvane-desktop-'));
    this.home = join(this.root, 'home');
    this.dataHome = join(this.root, 'data');
    this.cacheHome = join(this.root, 'cache');
    for (const dir of [this.home, this.dataHome, this.cacheHome, join(this.root, 'config'), join(this.root, 'run')]) {
      mkdirSync(dir, { recursive: true });
    }
    chmodSync(join(this.root, 'run'), 0o700);
  }

  /**
   * `xorg`: an Xorg server with the dummy video driver (its outputs DUMMY0 …, set up
   * with xrandr, see monitors.ts) instead of Xvfb, for tests that need several
   * monitors; it runs as root. `windowManager: false` leaves openbox out, for
   * what a window manager would otherwise mend; `'xfwm4'` runs Xfce's window
   * manager with its own compositor instead (`compositor` then adds nothing).
   */
  static async start(
    options: { compositor?: boolean; xorg?: boolean; windowManager?: boolean | 'openbox' | 'xfwm4' } = {},
  ): Promise<Desktop> {
    const desktop = new Desktop();
    const wm = options.windowManager ?? true;
    try {
      await desktop.boot(options.compositor ?? false, options.xorg ?? false, wm === true ? 'openbox' : wm);
    } catch (e) {
      await desktop.close();
      throw e;
    }
    return desktop;
  }

  private spawnGroup(cmd: string, args: string[], env: NodeJS.ProcessEnv, extraFd = false, stdin = false): Started {
    const child = spawn(cmd, args, {
      env,
      detached: true,
      stdio: [stdin ? 'pipe' : 'ignore', 'pipe', 'pipe', ...(extraFd ? ['pipe' as const] : [])],
    });
    const started = new Started(child);
    this.started.push(started);
    return started;
  }

  private async boot(compositor: boolean, xorg: boolean, windowManager: false | 'openbox' | 'xfwm4') {
    const base: NodeJS.ProcessEnv = {
      PATH: process.env.PATH ?? '/usr/bin:/bin',
      HOME: this.home,
      XDG_DATA_HOME: this.dataHome,
      XDG_CACHE_HOME: this.cacheHome,
      XDG_CONFIG_HOME: join(this.root, 'config'),
      XDG_RUNTIME_DIR: join(this.root, 'run'),
      LANG: 'C.UTF-8',
      NO_AT_BRIDGE: '1',
      GDK_BACKEND: 'x11',
    };
    const xvfb = xorg
      ? this.spawnGroup(
          'Xorg',
          [
            '-displayfd',
            '3',
            '-config',
            writeXorgConfig(this.root),
            '-noreset',
            '-nolisten',
            'tcp',
            '-logfile',
            join(this.root, 'xorg.log'),
          ],
          base,
          true,
        )
      : this.spawnGroup(
          'Xvfb',
          ['-displayfd', '3', '-screen', '0', `${SCREEN.width}x${SCREEN.height}x24`, '-nolisten', 'tcp', '-noreset'],
          base,
          true,
        );
    const number = await firstLine(xvfb.child.stdio[3] as NodeJS.ReadableStream, 'X display number');
    this.display = `:${number}`;

    // A session bus of its own that starts no services (no portals, no a11y bus):
    // nothing outlives the test, and nothing mounts into the temporary directory.
    const busConfig = join(this.root, 'session-bus.conf');
    writeFileSync(
      busConfig,
      `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${join(this.root, 'run')}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`,
    );
    const bus = this.spawnGroup('dbus-daemon', [`--config-file=${busConfig}`, '--nofork', '--print-address=1'], base);
    const address = await firstLine(bus.child.stdout!, 'D-Bus address');

    this.env = { ...base, DISPLAY: this.display, DBUS_SESSION_BUS_ADDRESS: address };
    if (windowManager) {
      if (windowManager === 'xfwm4') {
        // xfwm4 reads its settings from xfconf, which the private bus does not start by itself.
        this.spawnGroup('/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd', [], this.env);
        const channels = ['call', '--session', '--dest', 'org.xfce.Xfconf', '--object-path', '/org/xfce/Xfconf'];
        await waitFor('xfconfd', () =>
          run('gdbus', [...channels, '--method', 'org.xfce.Xfconf.ListChannels'], this.env).then(
            () => true,
            () => false,
          ),
        );
        this.spawnGroup('xfwm4', ['--compositor=on'], this.env);
      } else {
        this.spawnGroup('openbox', ['--sm-disable'], this.env);
      }
      await waitFor('the window manager', async () => (await this.x('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'])).includes('window id'));
    }
    if (compositor) this.spawnGroup('xcompmgr', [], this.env);
  }

  /** Starts a helper program on this desktop (killed by close()); `env` adds to the desktop's environment. */
  async spawnTool(cmd: string, args: string[], options: { stdin?: boolean; env?: NodeJS.ProcessEnv } = {}): Promise<Started> {
    return this.spawnGroup(cmd, args, { ...this.env, ...options.env }, false, options.stdin ?? false);
  }

  /**
   * Empty HOME and XDG data, cache and config folders of their own, as the environment a
   * launch adds: a profile apart from the desktop's own, on the same display and bus.
   */
  freshProfile(): Record<string, string> {
    const root = join(this.root, `profile-${++this.profiles}`);
    const env: Record<string, string> = {};
    for (const [name, dir] of [
      ['HOME', 'home'],
      ['XDG_DATA_HOME', 'data'],
      ['XDG_CACHE_HOME', 'cache'],
      ['XDG_CONFIG_HOME', 'config'],
    ]) {
      env[name] = join(root, dir);
      mkdirSync(env[name], { recursive: true });
    }
    return env;
  }

  /** Runs an X tool against this desktop. */
  x(cmd: string, args: string[]): Promise<string> {
    return run(cmd, args, this.env);
  }

  /** Starts the program; with the seam, resolves once the seam answers. */
  async launch(options: LaunchOptions = {}): Promise<Program> {
    const binary = options.binary === 'release' ? RELEASE_BINARY : TESTABLE_BINARY;
    if (!existsSync(binary)) throw new Error(`${binary} is missing: run make build`);
    const wantSeam = options.seam ?? options.binary !== 'release';
    const socketPath = join(this.root, `seam-${++this.sockets}.sock`);
    const env = { ...this.env, ...(wantSeam ? { QORVANE_TEST_SOCKET: socketPath } : {}), ...options.env };
    const started = this.spawnGroup(binary, options.args ?? [], env);
    const program = new Program(this, started, socketPath);
    if (wantSeam && options.connect !== false) await program.connect();
    return program;
  }

  /**
   * Runs an X tool about one window; undefined only when the X server says the window is gone
   * (it may go between a listing and the query). Any other failure throws, so that a broken
   * tool never reads as "no such window".
   */
  async aboutWindow(id: number, cmd: 'xprop' | 'xwininfo', args: string[]): Promise<string | undefined> {
    try {
      return await this.x(cmd, ['-id', String(id), ...args]);
    } catch (e) {
      if (/BadWindow|No such window/.test(String(e))) return undefined;
      throw e;
    }
  }

  /** Client windows the window manager manages (_NET_CLIENT_LIST), with their role and name. */
  async clientWindows(): Promise<{ id: number; role: string; name: string; mapped: boolean }[]> {
    const list = await this.x('xprop', ['-root', '_NET_CLIENT_LIST']);
    const ids = [...list.matchAll(/0x[0-9a-f]+/gi)].map((m) => parseInt(m[0], 16));
    const out = [];
    for (const id of ids) {
      const props = await this.aboutWindow(id, 'xprop', ['WM_WINDOW_ROLE', '_NET_WM_NAME', 'WM_NAME']);
      const info = props === undefined ? undefined : await this.aboutWindow(id, 'xwininfo', []);
      if (props === undefined || info === undefined) continue; // the window went away meanwhile
      const role = /WM_WINDOW_ROLE\(STRING\) = "([^"]*)"/.exec(props)?.[1] ?? '';
      const name = /_NET_WM_NAME\(UTF8_STRING\) = "([^"]*)"/.exec(props)?.[1] ?? /WM_NAME\([A-Z_]+\) = "([^"]*)"/.exec(props)?.[1] ?? '';
      out.push({ id, role, name, mapped: /Map State: IsViewable/.test(info) });
    }
    return out;
  }

  /**
   * The root window's children, top first, with their role, whether they are shown, and whether
   * they are override-redirect (outside the window manager's care: the overlay, menus).
   */
  async rootChildren(): Promise<{ id: number; role: string; mapped: boolean; overrideRedirect: boolean }[]> {
    const tree = await this.x('xwininfo', ['-root', '-children']);
    const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+)/gim)].map((m) => parseInt(m[1], 16));
    const out = [];
    for (const id of ids) {
      const info = await this.aboutWindow(id, 'xwininfo', []);
      const props = info === undefined ? undefined : await this.aboutWindow(id, 'xprop', ['WM_WINDOW_ROLE']);
      if (info === undefined || props === undefined) continue; // the window went away meanwhile
      const role = /WM_WINDOW_ROLE\(STRING\) = "([^"]*)"/.exec(props)?.[1] ?? '';
      out.push({ id, role, mapped: /Map State: IsViewable/.test(info), overrideRedirect: /Override Redirect State: yes/.test(info) });
    }
    return out;
  }

  /** Geometry of an X window as xwininfo reports it (absolute position, size). */
  async geometry(id: number) {
    const info = await this.x('xwininfo', ['-id', String(id)]);
    const num = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
    return {
      x: num('Absolute upper-left X'),
      y: num('Absolute upper-left Y'),
      width: num('Width'),
      height: num('Height'),
      viewable: /Map State: IsViewable/.test(info),
    };
  }

  /** Kills every process group the harness started and removes the temporary directory. */
  async close() {
    for (const started of [...this.started].reverse()) await started.kill();
    this.started = [];
    rmSync(this.root, { recursive: true, force: true });
  }
}

/** How long a seam request waits for its answer unless told otherwise. */
export const REQUEST_TIMEOUT_MS = 60_000;

interface Pending {
  ok: (value: unknown) => void;
  fail: (error: Error) => void;
}

/** The program under test and its seam. */
export class Program {
  private socket?: Socket;
  private nextId = 1;
  private pending = new Map<number, Pending>();
  private buffer = '';

  constructor(
    readonly desktop: Desktop,
    readonly process: Started,
    readonly socketPath: string,
  ) {}

  async connect(timeoutMs = 60_000) {
    this.socket = await waitFor(
      'the test seam',
      () =>
        new Promise<Socket | undefined>((ok) => {
          if (!this.process.running) throw new Error(`the program exited: ${JSON.stringify(this.process.exit)} ${this.process.stderr}`);
          const socket = createConnection(this.socketPath);
          socket.once('connect', () => ok(socket));
          socket.once('error', () => ok(undefined));
        }),
      timeoutMs,
      100,
    );
    this.socket.on('data', (chunk) => this.receive(chunk.toString()));
    this.socket.on('close', () => {
      for (const p of this.pending.values()) p.fail(new Error('the seam connection closed'));
      this.pending.clear();
    });
  }

  private receive(text: string) {
    this.buffer += text;
    let nl;
    while ((nl = this.buffer.indexOf('\n')) >= 0) {
      const line = this.buffer.slice(0, nl);
      this.buffer = this.buffer.slice(nl + 1);
      const message = JSON.parse(line) as { id: number; ok: boolean; value?: unknown; error?: string };
      const p = this.pending.get(message.id);
      if (!p) continue;
      this.pending.delete(message.id);
      if (message.ok) p.ok(message.value);
      else p.fail(new Error(message.error ?? 'seam error'));
    }
  }

  /**
   * Sends one seam request; rejects with the seam's error, when the connection
   * closes, or when no answer came within `timeoutMs`.
   */
  request<T = unknown>(op: string, params: Record<string, unknown> = {}, timeoutMs = REQUEST_TIMEOUT_MS): Promise<T> {
    if (!this.socket) return Promise.reject(new Error('no seam connection'));
    const id = this.nextId++;
    return new Promise<T>((ok, fail) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        fail(new Error(`the seam did not answer "${op}" within ${timeoutMs} ms`));
      }, timeoutMs);
      this.pending.set(id, {
        ok: (value) => {
          clearTimeout(timer);
          ok(value as T);
        },
        fail: (error) => {
          clearTimeout(timer);
          fail(error);
        },
      });
      this.socket!.write(JSON.stringify({ id, op, ...params }) + '\n');
    });
  }

  /** Runs `body` as an async function body in a window's page; resolves with its JSON result. */
  eval<T = unknown>(body: string, window: 'main' | 'overlay' = 'main', timeoutMs = REQUEST_TIMEOUT_MS): Promise<T> {
    return this.request<T>('eval', { window, script: body }, timeoutMs);
  }

  /** Calls one shell command from the page through the injected IPC object. */
  call(name: string, args?: unknown): Promise<{ ok: boolean; value?: unknown; error?: string }> {
    const argText = args === undefined ? 'undefined' : JSON.stringify(args);
    return this.eval(
      `return await window.__QORVANE_IPC__.call(${JSON.stringify(name)}, ${argText})` +
        `.then((value) => ({ ok: true, value }), (e) => ({ ok: false, error: String(e && e.message) }));`,
    );
  }

  /** Posts a raw message body to the shell's handler, as a page could. */
  postRaw(body: string): Promise<{ ok: boolean; value?: unknown; error?: string }> {
    return this.eval(
      `return await window.webkit.messageHandlers.qorvane.postMessage(${JSON.stringify(body)})` +
        `.then((value) => ({ ok: true, value: JSON.parse(value) }), (e) => ({ ok: false, error: String(e && e.message) }));`,
    );
  }

  windows(): Promise<SeamWindow[]> {
    return this.request<SeamWindow[]>('windows');
  }

  /**
   * Returns once the program has run the work queued on its event loop by what it answered
   * before (tray handlers, commands, D-Bus calls): each seam request is read on a later turn
   * of the loop than one that queued work, and the second starts only after the first was
   * answered.
   */
  async settled(): Promise<void> {
    await this.windows();
    await this.windows();
  }

  async window(label: 'main' | 'overlay'): Promise<SeamWindow | undefined> {
    return (await this.windows()).find((w) => w.label === label);
  }

  waitPainted(timeoutMs = 60_000) {
    return waitFor(
      'the first paint',
      async () => {
        const p = await this.request<{ painted: boolean; at: number | null }>('painted');
        return p.painted ? p : undefined;
      },
      timeoutMs,
      50,
    );
  }

  requestClose() {
    return this.request('close');
  }

  tray(action: 'info' | 'left-release' | 'menu-open' | 'menu-quit') {
    return this.request('tray', { action });
  }

  get running() {
    return this.process.running;
  }

  async stop() {
    this.socket?.destroy();
    await this.process.kill();
  }
}

export interface SeamWindow {
  label: 'main' | 'overlay';
  visible: boolean;
  title: string | null;
  decorated: boolean;
  acceptFocus: boolean;
  focusOnMap: boolean;
  skipTaskbar: boolean;
  skipPager: boolean;
  resizable: boolean;
  active: boolean;
  x?: number;
  y?: number;
  width?: number;
  height?: number;
  xid?: number;
  keepAbove?: boolean;
  iconified?: boolean;
}
