// A private Wine prefix for the installer tests, kept under build/ between runs
// (making one takes half a minute), with its own HOME, no menu entries and no
// add-on installers, and a private X server for the programs that show a window.
// Everything started here runs in its own process group and ends with close().
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, openSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = fileURLToPath(new URL('../..', import.meta.url));
/** Reads and presses other programs' windows through Win32 (tests/win32/dialog_driver.cpp). */
export const DIALOG_DRIVER = join(ROOT, 'build/windows/tests/win32/win32_dialog_driver.exe');

export interface Exit {
  code: number | null;
  stdout: string;
  stderr: string;
}

export const sleep = (ms: number) => new Promise<void>((ok) => setTimeout(ok, ms));

/** A window inside a top-level window, as the dialog driver reads it. */
export interface Control {
  window: number;
  /** The window it is inside (a page of a wizard, or the top-level window). */
  parent: number;
  id: number;
  class: string;
  /** Null when the control did not answer. */
  text: string | null;
  visible: boolean;
  enabled: boolean;
  /** Whether a check box or radio button is ticked; null for other controls. */
  checked: boolean | null;
}

/** A shown top-level window with every window inside it. */
export interface TopWindow {
  window: number;
  title: string;
  class: string;
  controls: Control[];
}

export class Wine {
  readonly env: NodeJS.ProcessEnv;
  private xvfb?: ChildProcess;

  private constructor(readonly dir: string) {
    const home = join(dir, 'home');
    this.env = {
      PATH: process.env.PATH,
      LANG: 'C.UTF-8',
      HOME: home,
      XDG_CONFIG_HOME: join(home, '.config'),
      XDG_DATA_HOME: join(home, '.local/share'),
      XDG_CACHE_HOME: join(home, '.cache'),
      WINEPREFIX: join(dir, 'prefix'),
      WINEARCH: 'win64',
      WINEDEBUG: '-all',
      WINEDLLOVERRIDES: 'mscoree,mshtml=;winemenubuilder.exe=d',
    };
  }

  /** Opens (and on the first use makes) the prefix in `dir`, with an X server of its own. */
  static async open(dir: string): Promise<Wine> {
    const wine = new Wine(dir);
    mkdirSync(wine.env.HOME!, { recursive: true });
    await wine.startDisplay();
    // A server left by an interrupted run would belong to another X display.
    await wine.command('wineserver', ['-k']).catch(() => undefined);
    if (!existsSync(join(dir, 'prefix/system.reg'))) {
      await wine.command('wineboot', ['-i'], 240_000);
    }
    await wine.command('wineserver', ['-w'], 120_000);
    return wine;
  }

  private async startDisplay() {
    for (let n = 70 + (process.pid % 200); ; n++) {
      if (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) continue;
      const child = spawn('Xvfb', [`:${n}`, '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
        stdio: 'ignore',
        detached: true,
      });
      const started = await Promise.race([
        new Promise<boolean>((ok) => child.on('exit', () => ok(false))),
        (async () => {
          for (let i = 0; i < 100; i++) {
            if (existsSync(`/tmp/.X11-unix/X${n}`)) return true;
            await sleep(50);
          }
          return false;
        })(),
      ]);
      if (started) {
        this.xvfb = child;
        this.env.DISPLAY = `:${n}`;
        return;
      }
      try {
        process.kill(-child.pid!, 'SIGKILL');
      } catch {
        /* gone */
      }
      if (n > 600) throw new Error('no free X display for Xvfb');
    }
  }

  /** Runs a command in the prefix's environment to its end (Wine's wineserver, reg, …). */
  command(cmd: string, args: string[], timeoutMs = 60_000): Promise<Exit> {
    return new Promise((ok, fail) => {
      execFile(cmd, args, { env: this.env, timeout: timeoutMs, maxBuffer: 16 << 20 }, (error, stdout, stderr) => {
        const code = error ? (typeof error.code === 'number' ? error.code : null) : 0;
        if (error && code === null) fail(new Error(`${cmd} ${args.join(' ')}: ${error.message}`));
        else ok({ code, stdout: stdout.replace(/\r/g, ''), stderr: stderr.replace(/\r/g, '') });
      });
    });
  }

  /** Runs a Windows program (a Unix path or a Windows one) and waits for its exit status. */
  run(program: string, args: string[] = [], timeoutMs = 120_000): Promise<Exit> {
    return this.command('wine', [program, ...args], timeoutMs);
  }

  /** Starts a Windows program without waiting: its process group, and a promise of its exit status. */
  start(program: string, args: string[] = [], env: NodeJS.ProcessEnv = {}): { child: ChildProcess; exited: Promise<number | null> } {
    const child = spawn('wine', [program, ...args], { env: { ...this.env, ...env }, stdio: 'ignore', detached: true });
    const exited = new Promise<number | null>((ok) => child.on('exit', (code) => ok(code)));
    return { child, exited };
  }

  /** The X windows (ids) on the prefix's display whose name is exactly `name`. */
  async windows(name: string): Promise<string[]> {
    const escaped = name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    const found = await this.command('xdotool', ['search', '--onlyvisible', '--name', `^${escaped}$`]);
    return found.code === 0 ? found.stdout.split('\n').filter(Boolean) : [];
  }

  private driverRuns = 0;

  /**
   * One request to the dialog driver, its JSON answer. The answer comes through
   * files, not pipes: a background process of Wine's that the driver happens to
   * start (rpcss.exe while an installer starts, say) inherits its standard output
   * and would hold a pipe open, and the run unfinished, long after it ended.
   */
  private async driver(args: string[], timeoutMs = 60_000): Promise<unknown> {
    const base = join(this.dir, `driver-${process.pid}-${++this.driverRuns}`);
    const out = openSync(`${base}.out`, 'w');
    const err = openSync(`${base}.err`, 'w');
    try {
      const child = spawn('wine', [DIALOG_DRIVER, ...args], { env: this.env, stdio: ['ignore', out, err] });
      const code = await new Promise<number | null>((ok, fail) => {
        const timer = setTimeout(() => {
          child.kill('SIGKILL');
          fail(new Error(`dialog driver ${args.join(' ')}: no answer in ${timeoutMs} ms`));
        }, timeoutMs);
        child.on('exit', (status) => {
          clearTimeout(timer);
          ok(status);
        });
      });
      if (code !== 0) {
        const why = readFileSync(`${base}.err`, 'utf8').trim();
        throw new Error(`dialog driver ${args.join(' ')}: ${why || `status ${code}`}`);
      }
      return JSON.parse(readFileSync(`${base}.out`, 'utf8'));
    } finally {
      closeSync(out);
      closeSync(err);
      rmSync(`${base}.out`, { force: true });
      rmSync(`${base}.err`, { force: true });
    }
  }

  /** The shown top-level windows whose title starts with `title`, with their controls. */
  async windowsTitled(title: string): Promise<TopWindow[]> {
    return (await this.driver(['windows', title])) as TopWindow[];
  }

  /** Presses a button as a click does (posted: what it opens does not hold the caller). */
  async press(button: Control) {
    await this.driver(['click', String(button.window)]);
  }

  /** The names of the programs running in the prefix ("Qorvane.exe", …). */
  async processNames(): Promise<string[]> {
    return ((await this.driver(['processes'])) as { name: string }[]).map((p) => p.name);
  }

  /** Waits until every Wine process of the prefix has ended. */
  async idle(timeoutMs = 120_000) {
    await this.command('wineserver', ['-w'], timeoutMs);
  }

  /** Every value under a registry key, by name (empty when the key does not exist). */
  async regValues(key: string): Promise<Map<string, { type: string; data: string }>> {
    const out = await this.command('wine', ['reg', 'query', key]);
    const values = new Map<string, { type: string; data: string }>();
    if (out.code !== 0) return values;
    for (const line of out.stdout.split('\n')) {
      const m = line.match(/^ {4}(.+?) {4}(REG_\w+) {4}(.*)$/);
      if (m) values.set(m[1], { type: m[2], data: m[3] });
    }
    return values;
  }

  /** A value under a registry key; undefined when the key or the value does not exist. */
  async regValue(key: string, name: string): Promise<{ type: string; data: string } | undefined> {
    return (await this.regValues(key)).get(name);
  }

  async keyExists(key: string): Promise<boolean> {
    return (await this.command('wine', ['reg', 'query', key])).code === 0;
  }

  async regAdd(key: string, name: string, data: string) {
    const out = await this.command('wine', ['reg', 'add', key, '/v', name, '/t', 'REG_SZ', '/d', data, '/f']);
    if (out.code !== 0) throw new Error(`reg add ${key} ${name}: ${out.stderr}`);
  }

  async regDelete(key: string) {
    await this.command('wine', ['reg', 'delete', key, '/f']);
  }

  /** The Unix path of a Windows path on drive C: ("C:\users\…" → "<prefix>/drive_c/users/…"). */
  unixPath(windowsPath: string): string {
    const m = windowsPath.match(/^[cC]:\\(.*)$/);
    if (!m) throw new Error(`not a path on drive C: ${windowsPath}`);
    return join(this.env.WINEPREFIX!, 'drive_c', ...m[1].split('\\'));
  }

  /** The user's folder in the prefix (drive_c/users/<name>), where AppData lives. */
  userDir(): string {
    const user = process.env.USER ?? (process.getuid?.() === 0 ? 'root' : undefined);
    const dir = join(this.env.WINEPREFIX!, 'drive_c/users', user ?? 'root');
    if (!existsSync(dir)) throw new Error(`no user folder in the prefix: ${dir}`);
    return dir;
  }

  async close() {
    await this.command('wineserver', ['-k']).catch(() => undefined);
    if (this.xvfb?.pid !== undefined) {
      try {
        process.kill(-this.xvfb.pid, 'SIGKILL');
      } catch {
        /* gone */
      }
    }
  }

  /** Removes the prefix entirely (the next open() makes a new one). */
  static remove(dir: string) {
    rmSync(dir, { recursive: true, force: true });
  }
}

/**
 * The target of a Windows shortcut (.lnk): the local base path of its link
 * information, followed by the common path suffix.
 */
export function shortcutTarget(file: string): string {
  const b = readFileSync(file);
  if (b.length < 76 || b.readUInt32LE(0) !== 0x4c) throw new Error(`${file} is not a shortcut`);
  const flags = b.readUInt32LE(0x14);
  let at = 76;
  if (flags & 0x1) at += 2 + b.readUInt16LE(at); // HasLinkTargetIDList
  if (!(flags & 0x2)) throw new Error(`${file} has no link information`); // HasLinkInfo
  const headerSize = b.readUInt32LE(at + 4);
  const infoFlags = b.readUInt32LE(at + 8);
  if (!(infoFlags & 0x1)) throw new Error(`${file} has no local path`); // VolumeIDAndLocalBasePath
  const cString = (offset: number) => {
    const end = b.indexOf(0, offset);
    return b.toString('latin1', offset, end);
  };
  const utf16String = (offset: number) => {
    let end = offset;
    while (b.readUInt16LE(end) !== 0) end += 2;
    return b.toString('utf16le', offset, end);
  };
  if (headerSize >= 0x24) {
    return utf16String(at + b.readUInt32LE(at + 0x1c)) + utf16String(at + b.readUInt32LE(at + 0x20));
  }
  return cString(at + b.readUInt32LE(at + 0x10)) + cString(at + b.readUInt32LE(at + 0x18));
}
