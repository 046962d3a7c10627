import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Desktop, type Started, waitFor } from '../desktop/harness';
import { needsRoot, unlessMachineCannot } from '../support/skips';

// Installs the package that `make package` built, starts the installed program on
// a private desktop, and removes the package again. Needs root (dpkg), and never
// touches a copy of the package that was installed otherwise.
//
// A mark file, written before the install and removed after the removal, says that
// the installed package is this suite's own: a run killed in between leaves the
// package and the mark, and the next run removes that stale install first. An
// installed package without the mark (or of another version than the mark names)
// is someone else's: the suite then skips, saying so.
const PACKAGE_DIR = resolve(__dirname, '../../build/cmake/package');
const MARK = '/var/lib/qorvane-package-test/installed-version';
const deb = existsSync(PACKAGE_DIR) ? readdirSync(PACKAGE_DIR).find((f) => f.endsWith('.deb')) : undefined;

/** The version of the installed qorvane package, or '' when none is installed. */
function installedVersion(): string {
  try {
    const [status, version] = execFileSync('dpkg-query', ['-W', '-f=${Status}\t${Version}', 'qorvane'], {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    }).split('\t');
    return status.endsWith(' installed') ? version : '';
  } catch {
    return '';
  }
}
const mark = () => (existsSync(MARK) ? readFileSync(MARK, 'utf8').trim() : undefined);
const before = installedVersion();
const staleOwnInstall = before !== '' && before === mark();
const why = !deb
  ? 'no package built (make package)'
  : needsRoot('installing a package') ||
    (before !== '' && !staleOwnInstall ? 'a qorvane package that this suite did not install is in place' : '');
const title = !deb ? `the Debian package (skipped: ${why})` : unlessMachineCannot('the Debian package', why);

describe.skipIf(why !== '')(title, () => {
  let desktop: Desktop | undefined;
  let program: Started | undefined;

  beforeAll(() => {
    // What a killed run left: its own install, or only its mark.
    if (staleOwnInstall) execFileSync('dpkg', ['-r', 'qorvane'], { stdio: 'pipe' });
    expect(installedVersion()).toBe('');
    const version = execFileSync('dpkg-deb', ['-f', join(PACKAGE_DIR, deb!), 'Version'], { encoding: 'utf8' }).trim();
    mkdirSync(dirname(MARK), { recursive: true });
    writeFileSync(MARK, `${version}\n`);
    execFileSync('dpkg', ['-i', join(PACKAGE_DIR, deb!)], { stdio: 'pipe' });
  });

  afterAll(async () => {
    await program?.kill();
    await desktop?.close();
    execFileSync('dpkg', ['-r', 'qorvane'], { stdio: 'pipe' });
    expect(existsSync('/usr/bin/qorvane')).toBe(false);
    rmSync(MARK, { force: true });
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
