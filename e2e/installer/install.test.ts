import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { inflateSync } from 'node:zlib';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { COPY_FILE, durableCopy } from '../support/documents';
import { ROOT, shortcutTarget, sleep, Wine } from './wine';

// The Windows installer and the portable zip that `make package-windows` built,
// tried in a Wine prefix as a player would: a silent install of an older version,
// that version's program writing the player's document, an upgrade to the built
// version, its program started from the Start-menu shortcut, and a silent
// uninstall. The older version is the testable build (the stand-in engine and the
// test seam) packed by the same script; the built version is the release program,
// which under Wine (no WebView2 Runtime) ends on the runtime-missing message.
const BIN = join(ROOT, 'build/windows/bin');
const OUT = join(ROOT, 'build/windows');
const WORK = join(ROOT, 'build/installer-test');
const VERSION = readFileSync(join(ROOT, 'CMakeLists.txt'), 'utf8').match(/^project\(\w+ VERSION (\d+\.\d+\.\d+)/m)![1];
const OLD_VERSION = '0.9.0';
const SETUP = join(OUT, `Qorvane-Setup-${VERSION}.exe`);
const PORTABLE = join(OUT, `Qorvane-${VERSION}-portable.zip`);
const UNINSTALL_KEY = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Qorvane';
const RUN_KEY = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run';
const constant = (header: string, name: string) =>
  readFileSync(join(ROOT, 'src/lib', header), 'utf8').match(new RegExp(`inline constexpr std::string_view ${name} = "([^"]*)"`))![1];
// The document the older version saves, as its page would: a JSON object text.
const DOCUMENT = JSON.stringify({
  characters: [{ id: '5f0b6c1e-2d7a-4c1b-9e3f-0a1b2c3d4e5f', name: '설치 전 캐릭', itemLevel: '1700', order: 0 }],
  settings: { minimizeToTray: true },
});
const SEAM_PIPE = `qorvane-installer-test-${process.pid}`;
const DATA_DIR_NAME = constant('app_info.h', 'kDataDirName');
const RUN_VALUE = constant('autostart.h', 'kRunValueName');

/**
 * A PNG image of 8-bit RGB pixels, decoded: its signature, its IHDR, its IDAT
 * stream inflated and each row's filter undone (throws on anything else).
 */
function decodePng(bytes: Buffer): { width: number; height: number; rgb: (x: number, y: number) => number[] } {
  expect(bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))).toBe(true);
  let width = 0;
  let height = 0;
  const data: Buffer[] = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.subarray(at + 4, at + 8).toString('latin1');
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (at === 8) {
      expect(type).toBe('IHDR');
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      // Depth 8, colour type 2 (RGB), deflate, adaptive filters, no interlace.
      expect([...body.subarray(8, 13)]).toEqual([8, 2, 0, 0, 0]);
    }
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const filtered = inflateSync(Buffer.concat(data));
  const stride = width * 3;
  expect(filtered.length).toBe(height * (stride + 1));
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = filtered[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const raw = filtered[y * (stride + 1) + 1 + i];
      const a = i >= 3 ? pixels[y * stride + i - 3] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = i >= 3 && y > 0 ? pixels[(y - 1) * stride + i - 3] : 0;
      const p = a + b - c;
      const paeth =
        Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      if (predicted === undefined) throw new Error(`row ${y}: unknown filter ${filter}`);
      pixels[y * stride + i] = (raw + predicted) & 0xff;
    }
  }
  return { width, height, rgb: (x, y) => [...pixels.subarray(y * stride + x * 3, y * stride + x * 3 + 3)] };
}

/** Every file below `dir` with its bytes, by path relative to `dir`. */
function snapshot(dir: string): Map<string, Buffer> {
  const files = new Map<string, Buffer>();
  const walk = (d: string) => {
    for (const name of readdirSync(d)) {
      const path = join(d, name);
      if (statSync(path).isDirectory()) walk(path);
      else files.set(relative(dir, path), readFileSync(path));
    }
  };
  walk(dir);
  return files;
}

const missing = [SETUP, PORTABLE, join(BIN, 'Qorvane.exe'), join(BIN, 'Qorvane-testable.exe')].filter((f) => !existsSync(f));

describe
  .skipIf(missing.length > 0)
  .sequential(`the Windows installer under Wine${missing.length ? ` (skipped: ${missing.join(', ')} missing)` : ''}`, () => {
    let wine: Wine;
    let programs: string; // %LOCALAPPDATA%\Programs\Qorvane
    let data: string; // %LOCALAPPDATA%\qorvane
    let shortcut: string;
    let oldSetup: string;

    beforeAll(async () => {
      rmSync(join(WORK, 'old'), { recursive: true, force: true });
      // The older version: the testable build under the program's name.
      const stage = join(WORK, 'old/program');
      mkdirSync(stage, { recursive: true });
      copyFileSync(join(BIN, 'Qorvane-testable.exe'), join(stage, 'Qorvane.exe'));
      execFileSync(join(ROOT, 'scripts/package-windows.sh'), [stage], {
        env: { ...process.env, QORVANE_PACKAGE_VERSION: OLD_VERSION, QORVANE_PACKAGE_OUT: join(WORK, 'old') },
        stdio: 'pipe',
      });
      oldSetup = join(WORK, 'old', `Qorvane-Setup-${OLD_VERSION}.exe`);

      wine = await Wine.open(join(WORK, 'wine'));
      const user = wine.userDir();
      programs = join(user, 'AppData/Local/Programs/Qorvane');
      data = join(user, 'AppData/Local', DATA_DIR_NAME);
      shortcut = join(user, 'AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Qorvane.lnk');
      // What an earlier, interrupted run may have left in the kept prefix.
      for (const path of [programs, data, shortcut]) rmSync(path, { recursive: true, force: true });
      await wine.regDelete(UNINSTALL_KEY);
      await wine.command('wine', ['reg', 'delete', RUN_KEY, '/v', RUN_VALUE, '/f']);
    }, 600_000);

    afterAll(async () => {
      await wine?.close();
    });

    /**
     * One request to the testable program's seam. The pipe takes one request per
     * connection; cmd's `type` writes the request file into it (the answer is not
     * read: what the request did is looked at in the files it changed).
     */
    async function seamRequest(request: object) {
      const file = join(WORK, 'old', 'seam-request.json');
      writeFileSync(file, JSON.stringify(request));
      const windowsFile = `Z:${file.replace(/\//g, '\\')}`;
      for (let attempt = 0; attempt < 60; attempt++) {
        const sent = await wine.command('wine', ['cmd', '/c', `type ${windowsFile} > \\\\.\\pipe\\${SEAM_PIPE}`]);
        if (sent.code === 0) return;
        await sleep(250);
      }
      throw new Error('the seam of the older version never took a request');
    }

    async function waitUntil(what: string, probe: () => boolean | Promise<boolean>, timeoutMs = 30_000) {
      const deadline = Date.now() + timeoutMs;
      while (!(await probe())) {
        if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
        await sleep(100);
      }
    }

    /** Starts the installed older version with its seam open. */
    function startOldProgram() {
      return wine.start(join(programs, 'Qorvane.exe'), [], { QORVANE_TEST_PIPE: SEAM_PIPE });
    }

    async function writeDocumentWithOldProgram() {
      const started = startOldProgram();
      await waitForMutexHolder();
      // Sent again while nothing is written: a request that reached the seam before
      // the page's view existed was dropped (the same save again is stale, harmless).
      const save = { name: 'save_document', args: { text: DOCUMENT, save: 1 } };
      await waitUntil(
        'the document to be written',
        async () => {
          if (existsSync(join(data, COPY_FILE))) return true;
          await seamRequest({ op: 'page', window: 'main', body: JSON.stringify(save) });
          await sleep(1000);
          return existsSync(join(data, COPY_FILE));
        },
        60_000,
      );
      await endOldProgram(started);
    }

    /** The older version quits as from its tray menu (the page's app_quit), with status 0. */
    async function endOldProgram(started: ReturnType<Wine['start']>) {
      await seamRequest({ op: 'page', window: 'main', body: JSON.stringify({ name: 'app_quit', args: {} }) });
      expect(await started.exited).toBe(0);
    }

    /** Waits until a running program holds the single-instance mutex (its main window is up). */
    async function waitForMutexHolder() {
      await waitUntil('the main window of the running copy', async () => (await wine.windows('Qorvane')).length > 0);
    }

    /**
     * Closes the dialog titled `caption` with Escape, as its "닫기" does (Return
     * would press its default button, the runtime's download).
     */
    async function closeDialog(caption: string) {
      let windows: string[] = [];
      await waitUntil(`a dialog titled ${caption}`, async () => (windows = await wine.windows(caption)).length > 0);
      for (const id of windows) await wine.command('xdotool', ['windowfocus', '--sync', id, 'key', 'Escape']);
    }

    it('a silent install puts the program, its shortcut and its list entry in place', async () => {
      const install = await wine.run(oldSetup, ['/S']);
      await wine.idle();
      expect(install.code).toBe(0);

      expect(existsSync(join(programs, 'Qorvane.exe'))).toBe(true);
      expect(existsSync(join(programs, 'Uninstall.exe'))).toBe(true);
      expect(existsSync(shortcut)).toBe(true);
      expect(wine.unixPath(shortcutTarget(shortcut))).toBe(join(programs, 'Qorvane.exe'));

      const exe = `C:\\users\\${relative(join(wine.env.WINEPREFIX!, 'drive_c/users'), programs).replace(/\//g, '\\')}`;
      const values: Record<string, string> = {
        DisplayName: 'Qorvane',
        DisplayVersion: OLD_VERSION,
        Publisher: 'Qorvane',
        DisplayIcon: `"${exe}\\Qorvane.exe",0`,
        InstallLocation: exe,
        UninstallString: `"${exe}\\Uninstall.exe"`,
        QuietUninstallString: `"${exe}\\Uninstall.exe" /S`,
      };
      const entry = await wine.regValues(UNINSTALL_KEY);
      for (const [name, data] of Object.entries(values)) {
        expect(entry.get(name)?.data, name).toBe(data);
      }
      const size = entry.get('EstimatedSize');
      expect(size?.type).toBe('REG_DWORD');
      // In KiB: at least the program's own size.
      expect(Number(size?.data)).toBeGreaterThanOrEqual(Math.floor(statSync(join(programs, 'Qorvane.exe')).size / 1024));
    });

    it('the installed older version writes the player document', async () => {
      await writeDocumentWithOldProgram();
      expect(durableCopy(data)?.text).toBe(DOCUMENT);
    });

    it('an upgrade waits for a running copy to end, and then keeps the document byte for byte', async () => {
      // A running copy holds the single-instance mutex: the silent upgrade gives up
      // with status 2 and changes nothing.
      const oldProgram = readFileSync(join(programs, 'Qorvane.exe'));
      const running = startOldProgram();
      await waitForMutexHolder();
      const refused = await wine.run(SETUP, ['/S']);
      expect(refused.code).toBe(2);
      expect(readFileSync(join(programs, 'Qorvane.exe')).equals(oldProgram)).toBe(true);
      expect((await wine.regValue(UNINSTALL_KEY, 'DisplayVersion'))?.data).toBe(OLD_VERSION);
      await endOldProgram(running);

      const before = snapshot(data);
      const upgrade = await wine.run(SETUP, ['/S']);
      await wine.idle();
      expect(upgrade.code).toBe(0);
      expect((await wine.regValue(UNINSTALL_KEY, 'DisplayVersion'))?.data).toBe(VERSION);
      for (const file of ['Qorvane.exe', 'WebView2Loader.dll']) {
        expect(readFileSync(join(programs, file)).equals(readFileSync(join(BIN, file))), file).toBe(true);
      }
      expect(snapshot(data)).toEqual(before);
      expect(durableCopy(data)?.text).toBe(DOCUMENT);
    });

    it('the upgraded program starts from the shortcut to the runtime-missing dialog', async () => {
      const target = wine.unixPath(shortcutTarget(shortcut));
      expect(target).toBe(join(programs, 'Qorvane.exe'));
      const started = wine.start(target);
      await closeDialog('Qorvane');
      expect(await started.exited).toBe(101);
    });

    it('the self-check passes the overlay and the durable copy, names the missing runtime and saves its screenshots as PNG', async () => {
      const before = snapshot(data);
      const run = await wine.run(join(programs, 'Qorvane.exe'), ['--self-check']);
      expect(run.code).toBe(1); // not every check passed: there is no WebView2 Runtime here
      const where = run.stdout.match(/^self-check report: (.+\.txt)$/m);
      expect(where, run.stdout).not.toBeNull();
      const report = wine.unixPath(where![1]);
      const temp = join(report, '..');
      const stem = report.slice(temp.length + 1, -'.txt'.length);
      const shots = ['beneath', 'over'].map((when) => join(temp, `${stem}-monitor1-windowed-${when}.png`));
      try {
        const [lines, guide] = readFileSync(report, 'utf8').trimEnd().split('\n\n');
        const notShown = '이 PC에는 웹 화면이 없어 시험 페이지를 그리지 못했습니다';
        expect(lines.split('\n')).toEqual([
          expect.stringMatching(/^실패 웹 화면 \(비공개 출처\): WebView2 런타임이 설치되어 있지 않습니다/),
          // Figures that need the web view are not there: never a pass.
          '보이지 않음 웹 화면 버전: 버전을 읽지 못했습니다 (WebView2 런타임이 설치되어 있지 않습니다)',
          '실패 브리지 명령 get_displays: 웹 화면 없이는 시도할 수 없습니다',
          '보이지 않음 프로그램 메모리 (창이 열려 있을 때): 웹 화면 없이는 잴 수 없습니다',
          '보이지 않음 프로그램 메모리 (트레이에 있을 때): 웹 화면 없이는 잴 수 없습니다',
          // Without the engine only the window can be checked, as windowed hosting
          // makes it: its styles, and a real click at the clear area's place that
          // reached the self-check's window beneath.
          '통과 오버레이 (모니터 1, 1280×800, 창 호스팅)',
          // The drawing cannot be seen without the web view: never a pass.
          `보이지 않음 오버레이 그림 (모니터 1, 창 호스팅, 불투명 블록): ${notShown}`,
          `보이지 않음 오버레이 그림 (모니터 1, 창 호스팅, 50 % 블록): ${notShown}`,
          `보이지 않음 오버레이 그림 (모니터 1, 창 호스팅, 투명한 곳): ${notShown}`,
          '통과 저장 사본 쓰기와 읽기',
        ]);
        expect(guide).toMatch(/^읽는 법: /);
        // Every kind of line is explained.
        for (const name of [
          '웹 화면 버전',
          '브리지 명령 get_displays',
          '오버레이 (모니터 N',
          '오버레이 그림',
          '저장 사본',
          '프로그램 메모리',
        ]) {
          expect(guide).toContain(`- ${name}`);
        }
        // The screen beneath and over the overlay, saved beside the report as
        // PNG images of the captured part of the monitor (520 × 200 at 100 %).
        for (const shot of shots) {
          const image = decodePng(readFileSync(shot));
          expect([image.width, image.height], shot).toEqual([520, 200]);
          // Beneath the clear area (CSS 360,40 120 × 80) lies the self-check's
          // own window, in its colour: the capture and its channels as on screen.
          if (shot.endsWith('-beneath.png')) expect(image.rgb(420, 80)).toEqual([0x80, 0xa0, 0x40]);
        }
        // Its temporary data folder is gone, and the player's data was not touched.
        expect(readdirSync(temp).filter((name) => name.startsWith('qorvane-self-check-') && !/\.(txt|png)$/.test(name))).toEqual([]);
        expect(snapshot(data)).toEqual(before);
      } finally {
        for (const file of [report, ...shots]) rmSync(file, { force: true });
      }
    });

    it('a silent uninstall removes program, shortcut, Run value and list entry, and keeps the data', async () => {
      // "Start with Windows" as the program writes it.
      const entry = await wine.regValues(UNINSTALL_KEY);
      const exe = entry.get('InstallLocation')!.data + '\\Qorvane.exe';
      await wine.regAdd(RUN_KEY, RUN_VALUE, `"${exe}" --background`);
      const other = 'QorvaneTestNeighbour';
      await wine.regAdd(RUN_KEY, other, 'C:\\other.exe');

      const before = snapshot(data);
      const command = entry.get('QuietUninstallString')!.data;
      const uninstaller = command.match(/^"([^"]+)" \/S$/)![1];
      const removal = await wine.run(uninstaller, ['/S']);
      await wine.idle(); // the uninstaller goes on from a copy in the temporary folder
      expect(removal.code).toBe(0);

      expect(existsSync(programs)).toBe(false);
      expect(existsSync(shortcut)).toBe(false);
      expect(await wine.keyExists(UNINSTALL_KEY)).toBe(false);
      const run = await wine.regValues(RUN_KEY);
      expect(run.has(RUN_VALUE)).toBe(false);
      expect(run.get(other)?.data).toBe('C:\\other.exe'); // only the program's own value goes
      await wine.command('wine', ['reg', 'delete', RUN_KEY, '/v', other, '/f']);
      expect(snapshot(data)).toEqual(before);
      expect(durableCopy(data)?.text).toBe(DOCUMENT);
    });

    it('the portable zip holds the program, its loader and the portable marker, and keeps its data beside itself', async () => {
      const folder = mkdtempSync(join(WORK, 'portable-'));
      const files = ['Qorvane.exe', 'WebView2Loader.dll', 'portable.txt'];
      try {
        execFileSync('unzip', ['-q', PORTABLE, '-d', folder]);
        const program = join(folder, 'Qorvane');
        expect(readdirSync(program).sort()).toEqual(files);
        for (const file of ['Qorvane.exe', 'WebView2Loader.dll']) {
          expect(readFileSync(join(program, file)).equals(readFileSync(join(BIN, file))), file).toBe(true);
        }
        expect(readFileSync(join(program, 'portable.txt'), 'utf8')).toContain('data');
        const before = snapshot(data);
        const started = wine.start(join(program, 'Qorvane.exe'));
        await closeDialog('Qorvane');
        expect(await started.exited).toBe(101);
        // The copy's data folder (with its lock) is beside it; the installed
        // program's data is untouched.
        expect(readdirSync(program).sort()).toEqual([...files, 'data'].sort());
        expect(existsSync(join(program, 'data', 'instance.lock'))).toBe(true);
        expect(snapshot(data)).toEqual(before);
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    });
  });
