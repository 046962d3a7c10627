import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Desktop, type Started, waitFor } from '../desktop/harness';

// Installs the package that `make package` built, starts the installed program on
// a private desktop, and removes the package again. Needs root (dpkg), and never
// touches a copy of the package that was installed before the test.
const PACKAGE_DIR = resolve(__dirname, '../../build/cmake/package');
const deb = existsSync(PACKAGE_DIR) ? readdirSync(PACKAGE_DIR).find((f) => f.endsWith('.deb')) : undefined;
const installedBefore = (() => {
  try {
    return execFileSync('dpkg-query', ['-W', '-f=${Status}', 'qorvane'], {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    }).includes('installed');
  } catch {
    return false;
  }
})();
const isRoot = process.getuid?.() === 0;
const why = !deb ? 'no package built (make package)' : !isRoot ? 'not root' : installedBefore ? 'qorvane is already installed here' : '';

describe.skipIf(why !== '')(`the Debian package${why ? ` (skipped: ${why})` : ''}`, () => {
  let desktop: Desktop | undefined;
  let program: Started | undefined;

  beforeAll(() => {
    execFileSync('dpkg', ['-i', join(PACKAGE_DIR, deb!)], { stdio: 'pipe' });
  });

  afterAll(async () => {
    await program?.kill();
    await desktop?.close();
    execFileSync('dpkg', ['-r', 'qorvane'], { stdio: 'pipe' });
    expect(existsSync('/usr/bin/qorvane')).toBe(false);
  });

  it('installs the program, its desktop entry, icons, metainfo and manual page', () => {
    for (const file of [
      '/usr/bin/qorvane',
      '/usr/share/applications/com.qet.homework.desktop',
      '/usr/share/icons/hicolor/48x48/apps/com.qet.homework.png',
      '/usr/share/icons/hicolor/scalable/apps/com.qet.homework.svg',
      '/usr/share/metainfo/com.qet.homework.metainfo.xml',
      '/usr/share/man/man1/qorvane.1.gz',
    ]) {
      expect(existsSync(file), file).toBe(true);
    }
    const entry = readFileSync('/usr/share/applications/com.qet.homework.desktop', 'utf8');
    expect(entry).toMatch(/^Name=Qorvane$/m);
    expect(entry).toMatch(/^Exec=qorvane$/m);
    expect(entry).toMatch(/^Icon=com\.qet\.homework$/m);
    expect(entry).toMatch(/^StartupNotify=true$/m);
    expect(entry).toMatch(/^StartupWMClass=Qorvane$/m);
  });

  it('ships a desktop entry and metainfo that their validators accept', () => {
    // Both validators exit non-zero on an error; execFileSync then throws with their report.
    execFileSync('desktop-file-validate', ['/usr/share/applications/com.qet.homework.desktop'], { stdio: 'pipe' });
    execFileSync('appstreamcli', ['validate', '--no-net', '/usr/share/metainfo/com.qet.homework.metainfo.xml'], { stdio: 'pipe' });
  });

  it('starts the installed program, whose window carries the class the desktop entry names', async () => {
    desktop = await Desktop.start();
    program = await desktop.spawnTool('/usr/bin/qorvane', []);
    const main = await waitFor("the installed program's window", async () =>
      (await desktop!.clientWindows()).find((w) => w.name === 'Qorvane' && w.mapped),
    );
    const props = await desktop.x('xprop', ['-id', String(main.id), 'WM_CLASS']);
    expect(props).toContain('"qorvane", "Qorvane"');
    const geometry = await desktop.geometry(main.id);
    expect([geometry.width, geometry.height]).toEqual([1180, 860]);
    program.child.kill('SIGTERM');
    expect((await program.waitExit()).code).toBe(0);
    program = undefined;
  });
});
