// `make run` without a display: the program on the private desktop of the tests
// (e2e/desktop/harness.ts: Xvfb 1920x1080, openbox, a private D-Bus session and
// temporary HOME and XDG folders), a screenshot to build/screenshot.png once its
// page has painted, then a clean quit as the tray menu's "종료" does. Prints the
// screenshot's path; exits non-zero when the program did not paint or did not end
// with 0. QORVANE_RUN_OWN_HOME=1 runs it on the user's own HOME and data.
//
//   node scripts/run-headless.mjs [program arguments…]
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import './ts-register.mjs';

const { Desktop } = await import('../e2e/desktop/harness.ts');

const ROOT = fileURLToPath(new URL('..', import.meta.url));
const SCREENSHOT = join(ROOT, 'build', 'screenshot.png');

/** The user's own home and data folders, as the program finds them outside the tests. */
function ownHome() {
  const home = process.env.HOME ?? '';
  return {
    HOME: home,
    XDG_DATA_HOME: process.env.XDG_DATA_HOME || join(home, '.local/share'),
    XDG_CACHE_HOME: process.env.XDG_CACHE_HOME || join(home, '.cache'),
    XDG_CONFIG_HOME: process.env.XDG_CONFIG_HOME || join(home, '.config'),
  };
}

const desktop = await Desktop.start();
let status = 1;
try {
  const env = process.env.QORVANE_RUN_OWN_HOME === '1' ? ownHome() : {};
  const program = await desktop.launch({ args: process.argv.slice(2), env });
  await program.waitPainted(120_000);
  mkdirSync(join(ROOT, 'build'), { recursive: true });
  await desktop.x('import', ['-window', 'root', SCREENSHOT]);
  console.log(SCREENSHOT);
  await program.tray('menu-quit');
  const exit = await program.process.waitExit(20_000);
  if (exit.code === 0) status = 0;
  else console.error(`run: the program ended with ${JSON.stringify(exit)}`);
} catch (e) {
  console.error(`run: ${e instanceof Error ? e.message : String(e)}`);
} finally {
  await desktop.close();
}
process.exit(status);
