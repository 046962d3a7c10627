import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { type Control, DIALOG_DRIVER, ROOT, sleep, type TopWindow, Wine } from './wine';

// The Windows installer run as a player runs it, page by page, its buttons
// pressed through Win32 by the dialog driver: without the WebView2 Runtime its
// finish page offers no start of the program and says what to install instead;
// with the runtime registered it starts the program, ticked by default; and the
// request to end a running copy says what to do when that copy shows the
// runtime-missing box. The installed program is the release build, which under
// Wine (no runtime) always shows that box.
const OUT = join(ROOT, 'build/windows');
const WORK = join(ROOT, 'build/installer-test');
const VERSION = readFileSync(join(ROOT, 'CMakeLists.txt'), 'utf8').match(/^project\(\w+ VERSION (\d+\.\d+\.\d+)/m)![1];
const SETUP = join(OUT, `Qorvane-Setup-${VERSION}.exe`);
const CAPTION = `Qorvane ${VERSION} 설치`;
const UNINSTALL_KEY = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Qorvane';
// Where the Evergreen WebView2 Runtime registers its version (`pv`): per user,
// and per machine in both registry views.
const RUNTIME_CLIENT = 'Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}';
const RUNTIME_USER_KEY = `HKCU\\Software\\${RUNTIME_CLIENT}`;
const RUNTIME_MACHINE_KEYS = [`HKLM\\SOFTWARE\\WOW6432Node\\${RUNTIME_CLIENT}`, `HKLM\\SOFTWARE\\${RUNTIME_CLIENT}`];
const DATA_DIR_NAME = readFileSync(join(ROOT, 'src/lib/app_info.h'), 'utf8').match(
  /inline constexpr std::string_view kDataDirName = "([^"]*)"/,
)![1];
/** The program's words for a missing runtime (src/platform/win32/texts.h), which the installer takes over. */
const runtimeWords = (name: string) =>
  readFileSync(join(ROOT, 'src/platform/win32/texts.h'), 'utf8').match(
    new RegExp(`inline constexpr const char\\* kRuntime${name} = "([^"]*)";`),
  )![1];
const HEADING = runtimeWords('MissingHeading');
const BOOTSTRAPPER = 'Evergreen Bootstrapper';
// Message box buttons (their ids, the same in every language).
const IDCANCEL = 2;
const IDRETRY = 4;
const IDYES = 6;
const IDNO = 7;
// The wizard's "다음 >" / "설치" / "마침" button.
const IDOK = 1;

const missing = [SETUP, DIALOG_DRIVER].filter((f) => !existsSync(f));

/** What a window shows, for a failure message. */
function describeWindow(window: TopWindow | undefined): string {
  if (!window) return 'no window';
  const shown = window.controls.filter((c) => c.visible && c.text);
  return `"${window.title}": ${shown.map((c) => `${c.class} #${c.id} ${JSON.stringify(c.text)}`).join(', ')}`;
}

const shownButton = (window: TopWindow, id: number, text?: string): Control | undefined =>
  window.controls.find((c) => c.class === 'Button' && c.id === id && c.visible && c.enabled && (text === undefined || c.text === text));
const shownText = (window: TopWindow, includes: string): Control | undefined =>
  window.controls.find((c) => c.visible && c.text?.includes(includes));

describe
  .skipIf(missing.length > 0)
  .sequential(`the Windows installer's pages under Wine${missing.length ? ` (skipped: ${missing.join(', ')} missing)` : ''}`, () => {
    let wine: Wine;
    let programs: string; // %LOCALAPPDATA%\Programs\Qorvane

    beforeAll(async () => {
      wine = await Wine.open(join(WORK, 'wine'));
      const user = wine.userDir();
      programs = join(user, 'AppData/Local/Programs/Qorvane');
      // What another run may have left in the kept prefix.
      for (const path of [programs, join(user, 'AppData/Local', DATA_DIR_NAME)]) rmSync(path, { recursive: true, force: true });
      await wine.regDelete(UNINSTALL_KEY);
      await wine.regDelete(RUNTIME_USER_KEY);
    }, 600_000);

    // Whatever a test left running (an installer that failed on a page, a
    // program's box) ends with it, so that the next one finds only its own windows.
    afterEach(async () => {
      await wine?.command('wineserver', ['-k']).catch(() => undefined);
    });

    afterAll(async () => {
      await wine?.regDelete(RUNTIME_USER_KEY);
      await wine?.close();
    });

    /**
     * Waits until `pick` finds what it looks for among the windows whose title
     * starts with `title`; `pick` may throw to fail at once on a window that must
     * not be there.
     */
    async function waitForWindow<T>(
      what: string,
      title: string,
      pick: (windows: TopWindow[]) => T | undefined,
      timeoutMs = 60_000,
    ): Promise<T> {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const found = pick(await wine.windowsTitled(title));
        if (found !== undefined) return found;
        if (Date.now() > deadline) {
          // Every window shown, whatever its title, and every program running.
          const shown = (await wine.windowsTitled('')).map(describeWindow).join(' | ') || 'nothing';
          const running = (await wine.processNames()).join(', ');
          throw new Error(`timed out waiting for ${what}; shown: ${shown}; running: ${running}`);
        }
        await sleep(250);
      }
    }

    async function waitUntil(what: string, probe: () => Promise<boolean>, timeoutMs = 30_000) {
      const deadline = Date.now() + timeoutMs;
      while (!(await probe())) {
        if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
        await sleep(250);
      }
    }

    /** The wizard's page whose button IDOK says `button` and that shows a text containing `text`. */
    const wizardPage = (button: string, text?: string) => (windows: TopWindow[]) =>
      windows.find((w) => shownButton(w, IDOK, button) && (text === undefined || shownText(w, text)));

    /** The installer's question whether to download the runtime, if it is shown. */
    const runtimeQuestion = (windows: TopWindow[]) =>
      windows.find((w) => shownText(w, `${BOOTSTRAPPER}를 내려받을까요?`) && shownButton(w, IDNO));

    /** The program's box about the missing runtime, with its close button. */
    const programBox = (windows: TopWindow[]) =>
      windows.find((w) => w.title === 'Qorvane' && shownText(w, HEADING) && w.controls.some((c) => c.class === 'Button' && c.visible));

    const runBoxOf = (window: TopWindow) => window.controls.find((c) => c.class === 'Button' && c.text === 'Qorvane 실행');

    /**
     * Starts the installer with its pages and goes through them to the finish
     * page: "다음 >" on the welcome page, "설치" on the folder page, and, when
     * `runtimeAsked`, "아니요" on the question whether to download the runtime
     * (otherwise that question fails the wait).
     */
    async function toFinishPage(runtimeAsked: boolean) {
      const installer = wine.start(SETUP);
      const welcome = await waitForWindow('the welcome page', CAPTION, wizardPage('다음 >', `이 컴퓨터에 Qorvane ${VERSION}`));
      await wine.press(shownButton(welcome, IDOK)!);
      const folder = await waitForWindow('the folder page', CAPTION, wizardPage('설치'));
      await wine.press(shownButton(folder, IDOK)!);
      if (runtimeAsked) {
        const question = await waitForWindow('the question whether to download the runtime', CAPTION, runtimeQuestion);
        // The program's own words, then the question.
        expect(shownText(question, HEADING), describeWindow(question)).toBeDefined();
        expect(shownText(question, runtimeWords('MissingText')), describeWindow(question)).toBeDefined();
        await wine.press(shownButton(question, IDNO)!);
      }
      // The page is made hidden, set up (the runtime's hiding and unticking among
      // it) and shown only then: it is read once it is shown.
      const finish = await waitForWindow('the finish page', CAPTION, (windows) => {
        if (!runtimeAsked && runtimeQuestion(windows)) throw new Error('the installer asked to download a runtime that is registered');
        return windows.find((w) => {
          const box = runBoxOf(w);
          return shownButton(w, IDOK, '마침') && box && w.controls.some((page) => page.window === box.parent && page.visible);
        });
      });
      return { installer, finish, runBox: runBoxOf(finish)! };
    }

    it('without the runtime, the finish page neither offers nor starts the program and says what to install', async () => {
      for (const key of RUNTIME_MACHINE_KEYS) expect(await wine.keyExists(key), key).toBe(false);
      // The name the page gives the download is the program's own.
      expect(runtimeWords('DownloadButton')).toContain(BOOTSTRAPPER);
      expect(runtimeWords('MissingText')).toContain(BOOTSTRAPPER);

      const { installer, finish, runBox } = await toFinishPage(true);
      expect(runBox.visible, 'the "Qorvane 실행" box is shown').toBe(false);
      expect(runBox.checked, 'the "Qorvane 실행" box is ticked').toBe(false);
      const text = finish.controls.find((c) => c.visible && c.text?.includes(HEADING));
      expect(text?.text, describeWindow(finish)).toContain(`${BOOTSTRAPPER}로 런타임을 설치해 주세요`);

      await wine.press(shownButton(finish, IDOK, '마침')!);
      expect(await installer.exited).toBe(0);
      expect(existsSync(join(programs, 'Qorvane.exe'))).toBe(true);
      // A program the installer started exists by the time the installer has ended.
      expect(await wine.processNames()).not.toContain('Qorvane.exe');
    });

    it('with the runtime, the finish page offers the program ticked and starts it', async () => {
      await wine.regAdd(RUNTIME_USER_KEY, 'pv', '120.0.2210.91');
      const { installer, finish, runBox } = await toFinishPage(false);
      expect(runBox.visible).toBe(true);
      expect(runBox.checked).toBe(true);
      expect(shownText(finish, HEADING), describeWindow(finish)).toBeUndefined();

      await wine.press(shownButton(finish, IDOK, '마침')!);
      expect(await installer.exited).toBe(0);
      expect(await wine.processNames()).toContain('Qorvane.exe');
      // The started program finds no real runtime here, and says so; its "닫기" ends it.
      const box = await waitForWindow("the program's box about the missing runtime", 'Qorvane', programBox);
      await wine.press(box.controls.find((c) => c.class === 'Button' && c.text === runtimeWords('CloseButton'))!);
      await waitUntil('the started program to end', async () => !(await wine.processNames()).includes('Qorvane.exe'));
    });

    it('the request to end a running copy names the runtime box and its button, and the install goes on once it is closed', async () => {
      const program = wine.start(join(programs, 'Qorvane.exe'));
      const box = await waitForWindow("the program's box about the missing runtime", 'Qorvane', programBox);
      const installer = wine.start(SETUP);
      const request = await waitForWindow('the request to end the running copy', CAPTION, (windows) =>
        windows.find((w) => shownText(w, '실행 중입니다') && shownButton(w, IDRETRY) && shownButton(w, IDCANCEL)),
      );
      const words = shownText(request, '실행 중입니다')!.text!;
      // The box's heading and its close button as the running copy shows them.
      const heading = box.controls.find((c) => c.visible && c.text === HEADING);
      const close = box.controls.find((c) => c.class === 'Button' && c.visible && c.text === runtimeWords('CloseButton'));
      expect(heading, describeWindow(box)).toBeDefined();
      expect(close, describeWindow(box)).toBeDefined();
      expect(words).toContain(`'${heading!.text}' 창`);
      expect(words).toContain(`'${close!.text}'를 누른 뒤 '다시 시도'`);
      // The tray's way for a copy that runs normally.
      expect(words).toContain("'종료'를 고른 뒤 '다시 시도'");

      // Done as it says: the copy ends, and "다시 시도" goes on to the welcome page.
      await wine.press(close!);
      expect(await program.exited).toBe(101);
      await wine.press(shownButton(request, IDRETRY)!);
      const welcome = await waitForWindow('the welcome page', CAPTION, wizardPage('다음 >', `이 컴퓨터에 Qorvane ${VERSION}`));
      // Cancelled there (and confirmed), the installer ends as cancelled by the player.
      await wine.press(shownButton(welcome, IDCANCEL, '취소')!);
      const confirm = await waitForWindow('the question whether to cancel', CAPTION, (windows) =>
        windows.find((w) => shownText(w, '취소하시겠습니까?') && shownButton(w, IDYES)),
      );
      await wine.press(shownButton(confirm, IDYES)!);
      expect(await installer.exited).toBe(1);
    });
  });
