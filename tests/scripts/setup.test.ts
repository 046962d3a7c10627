// The set-up's Debian side: which needs each make command installs (the Makefile's
// NEEDS_<goal> lines and scripts/packages/<need>.txt), and the progress it shows
// while apt works (lib.sh: missing_packages, run_with_progress, apt_status, apt_install) — here with
// a stand-in apt-get that writes what the real one writes, at its pace.
import { execFile, execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, describe, expect, it } from 'vitest';

const ROOT = resolve(__dirname, '../..');
const exec = promisify(execFile);
const dir = mkdtempSync(join(tmpdir(), 'qorvane-setup-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const needFiles = readdirSync(join(ROOT, 'scripts/packages'))
  .filter((f) => f.endsWith('.txt'))
  .map((f) => f.slice(0, -4))
  .sort();

/** The needs `make <goals>` hands to the set-up (from a dry run). */
function needsOf(...goals: string[]): string[] {
  const out = execFileSync('make', ['-n', '-s', ...goals], { cwd: ROOT, encoding: 'utf8' });
  const line = out.split('\n').find((l) => l.startsWith('scripts/setup.sh'));
  if (line === undefined) throw new Error(`make -n ${goals.join(' ')} runs no set-up:\n${out}`);
  return line.split(/\s+/).slice(1).filter(Boolean);
}

/** The Debian packages of some needs, as the set-up lists them. */
const packagesOf = (...needs: string[]) =>
  execFileSync('scripts/setup.sh', ['--list', ...needs], { cwd: ROOT, encoding: 'utf8' })
    .split('\n')
    .filter(Boolean);

describe('what each make command installs', () => {
  it.each([
    [['run'], ['build', 'run']],
    [['build'], ['build']],
    [[], ['build']],
    [['web'], []],
    [['test-unit'], []],
    [['test-scripts'], []],
    [['test-lint'], ['lint']],
    [['test-browser'], ['browser']],
    [['test-desktop'], ['build', 'desktop', 'run']],
    [['fuzz'], ['build', 'fuzz']],
    [['test-fuzz'], ['build', 'fuzz']],
    [
      ['build', 'test-lint'],
      ['build', 'lint'],
    ],
  ])('make %j installs the needs %j', (goals, needs) => {
    expect(needsOf(...goals)).toEqual(needs);
  });

  it("make run installs none of the test, cross-build, packaging or fuzzing tools, nor Debian's Node.js", () => {
    const run = packagesOf(...needsOf('run'));
    const heavy = ['chromium', 'wine', 'wine64', 'g++-mingw-w64-x86-64-posix', 'clang-tidy', 'clang-format', 'lintian'];
    const more = ['clang', 'xserver-xorg-video-dummy', 'xdotool', 'dunst', 'xfce4-panel', 'nodejs', 'npm'];
    expect(run.filter((p) => heavy.includes(p) || more.includes(p))).toEqual([]);
    // …while the tools are still somewhere: make test installs them.
    const test = packagesOf(...needsOf('test'));
    expect(heavy.filter((p) => !test.includes(p))).toEqual([]);
  });

  it('make test installs what every one of its suites installs, and every need a goal names exists', () => {
    const all = new Set(needsOf('test'));
    const suites = ['lint', 'cpp', 'windows', 'sanitize', 'fuzz', 'unit', 'scripts', 'browser', 'desktop', 'package'];
    for (const suite of suites) {
      const needs = needsOf(`test-${suite}`);
      expect(
        needs.filter((n) => !all.has(n)),
        `test-${suite}`,
      ).toEqual([]);
      expect(
        needs.filter((n) => !needFiles.includes(n)),
        `test-${suite}`,
      ).toEqual([]);
    }
    for (const goal of ['run', 'build', 'package', 'bench', 'fuzz', 'format']) {
      expect(
        needsOf(goal).filter((n) => !needFiles.includes(n)),
        goal,
      ).toEqual([]);
    }
  });

  it('"all" is every need file, and an unknown need is refused with the names there are', async () => {
    const union = new Set(needFiles.flatMap((n) => packagesOf(n)));
    expect(packagesOf('all').sort()).toEqual([...union].sort());
    const refused = await exec('scripts/setup.sh', ['--list', 'build', 'nonesuch'], { cwd: ROOT }).then(
      () => ({ code: 0, stderr: '' }),
      (e: { code: number; stderr: string }) => e,
    );
    expect(refused.code).toBe(2);
    expect(refused.stderr).toContain('no need called "nonesuch"');
    for (const need of needFiles) expect(refused.stderr).toContain(need);
  });
});

/** Runs bash with lib.sh sourced and a folder of stand-in commands first on PATH; collects stderr lines with their times. */
async function withLib(script: string, bin: string) {
  const child = execFile('bash', ['-c', `. scripts/lib.sh && ${script}`], {
    cwd: ROOT,
    env: { HOME: join(dir, 'home'), PATH: `${bin}:/usr/bin:/bin`, QORVANE_PROGRESS_SECONDS: '1', QORVANE_NODE_DIR: join(dir, 'none') },
  });
  const lines: { at: number; text: string }[] = [];
  let rest = '';
  child.stderr!.on('data', (chunk: Buffer) => {
    const parts = (rest + chunk.toString()).split('\n');
    rest = parts.pop() ?? '';
    for (const text of parts) lines.push({ at: Date.now(), text });
  });
  const started = Date.now();
  const code = await new Promise<number>((done) => child.on('close', (c) => done(c ?? -1)));
  if (rest) lines.push({ at: Date.now(), text: rest });
  return { code, lines, started, ended: Date.now(), stderr: lines.map((l) => l.text).join('\n') };
}

/** The longest time without a line, from the start to the end. */
const longestSilence = (r: Awaited<ReturnType<typeof withLib>>) => {
  const times = [r.started, ...r.lines.map((l) => l.at), r.ended];
  return Math.max(...times.slice(1).map((t, i) => t - times[i]));
};

/** A folder of stand-in commands: `sudo` runs its arguments, `apt-get` plays the script given for each subcommand. */
function standIns(name: string, apt: { update: string; install: string }) {
  const bin = join(dir, name);
  mkdirSync(bin, { recursive: true });
  writeFileSync(join(bin, 'sudo'), '#!/bin/sh\nexec "$@"\n');
  writeFileSync(
    join(bin, 'apt-get'),
    `#!/bin/bash\nfor a in "$@"; do case "$a" in update) ${apt.update} ;; install) ${apt.install} ;; esac; done\nexit 9\n`,
  );
  for (const f of ['sudo', 'apt-get']) chmodSync(join(bin, f), 0o755);
  return bin;
}

describe('the progress of the set-up', () => {
  it('a long quiet command gets a line every period with its status, and one when it is done', async () => {
    const bin = standIns('quiet', { update: 'exit 0', install: 'exit 0' });
    const r = await withLib(
      'status() { echo "$(wc -l <"$1") lines"; }; run_with_progress "waiting" status bash -c "echo alpha; sleep 4; echo omega"',
      bin,
    );
    expect(r.code).toBe(0);
    const progress = r.lines.filter((l) => /^setup: waiting: 1 lines \(\d+ s\)$/.test(l.text));
    expect(progress.length).toBeGreaterThanOrEqual(2);
    expect(r.lines.at(-1)?.text).toMatch(/^setup: waiting: done, 2 lines \(\d+ s\)$/);
    expect(longestSilence(r)).toBeLessThan(3000);
    // The command's own output is not shown when it succeeds.
    expect(r.stderr).not.toMatch(/alpha|omega/);
  });

  it('a failing command shows its whole output and returns its status', async () => {
    const bin = standIns('failing', { update: 'exit 0', install: 'exit 0' });
    const r = await withLib('run_with_progress "building" "" bash -c "echo first; echo second >&2; exit 3"', bin);
    expect(r.code).toBe(3);
    expect(r.stderr).toContain('setup: building failed (exit status 3); its output:\nfirst\nsecond');
  });

  it('Ctrl+C during a step stops the step too, not only the set-up', async () => {
    const bin = standIns('interrupted', { update: 'exit 0', install: 'exit 0' });
    const pidFile = join(dir, 'step.pid');
    const child = execFile(
      'bash',
      ['-c', `. scripts/lib.sh && run_with_progress "waiting" "" bash -c 'echo $$ >${pidFile}; exec sleep 60'`],
      {
        cwd: ROOT,
        env: { HOME: join(dir, 'home'), PATH: `${bin}:/usr/bin:/bin`, QORVANE_NODE_DIR: join(dir, 'none') },
      },
    );
    const closed = new Promise<number | null>((done) => child.on('close', (code) => done(code)));
    let step = 0;
    for (let i = 0; i < 100 && !step; i++) {
      await new Promise((r) => setTimeout(r, 100));
      step = Number(existsSync(pidFile) ? readFileSync(pidFile, 'utf8') : 0);
    }
    expect(step).toBeGreaterThan(0);
    child.kill('SIGINT');
    expect(await closed).toBe(130);
    const alive = () => {
      try {
        process.kill(step, 0);
        return true;
      } catch {
        return false;
      }
    };
    for (let i = 0; i < 20 && alive(); i++) await new Promise((r) => setTimeout(r, 100));
    expect(alive()).toBe(false);
  });

  it('apt says how many of how many packages it fetched and set up, and which one it is at', async () => {
    const get = (n: number, pkg: string) =>
      `echo "Get:${n} http://deb.debian.org/debian bookworm/main amd64 ${pkg} amd64 1.0-1 [4,000 kB]"`;
    const bin = standIns('apt', {
      update: 'echo "Hit:1 http://deb.debian.org/debian bookworm InRelease"; sleep 1.5; exit 0',
      install: [
        'echo "The following NEW packages will be installed:"',
        'echo "  libfoo libbar qux"',
        'echo "1 upgraded, 2 newly installed, 0 to remove and 4 not upgraded."',
        'echo "Need to get 12.3 MB of archives."',
        get(1, 'libfoo'),
        'sleep 1.5',
        get(2, 'libbar'),
        'sleep 1.5',
        'echo "Unpacking libfoo:amd64 (1.0-1) ..."',
        'sleep 1.5',
        'echo "Setting up libfoo:amd64 (1.0-1) ..."',
        'echo "Setting up libbar:amd64 (1.0-1) ..."',
        'sleep 1.5',
        'exit 0',
      ].join('; '),
    });
    const r = await withLib('apt_install libfoo qux', bin);
    expect(r.code).toBe(0);
    // What is to be installed is said first, before apt's lists are updated.
    expect(r.lines[0]?.text).toBe('setup: installing 2 Debian packages and what they depend on: libfoo qux');
    expect(r.stderr).toMatch(/^setup: updating apt's package lists \(1 s\)$/m);
    expect(r.stderr).toMatch(/^setup: apt: fetching package [12] of 3 \(12.3 MB in all\): lib(foo|bar) \(\d+ s\)$/m);
    expect(r.stderr).toMatch(/^setup: apt: unpacked 1, set up 0 of 3 packages, at libfoo:amd64 \(\d+ s\)$/m);
    expect(r.lines.at(-1)?.text).toMatch(/^setup: apt: done, unpacked 1, set up 2 of 3 packages, at libbar:amd64 \(\d+ s\)$/);
    expect(longestSilence(r)).toBeLessThan(3000);
  });

  it('asks dpkg once and counts as missing what it does not know or has only half installed', async () => {
    const bin = standIns('dpkg', { update: 'exit 0', install: 'exit 0' });
    const asked = join(bin, 'asked');
    // One line per known package (an installed multi-arch library once per architecture), and
    // exit status 1 when any name is unknown, as dpkg-query does.
    writeFileSync(
      join(bin, 'dpkg-query'),
      [
        '#!/bin/bash',
        `echo "$*" >> ${asked}`,
        'for p in "$@"; do case "$p" in',
        '  libfoo) printf "libfoo\\tinstall ok installed\\nlibfoo\\tinstall ok installed\\n" ;;',
        '  removed) printf "removed\\tdeinstall ok config-files\\n" ;;',
        '  broken) printf "broken\\tinstall ok half-configured\\n" ;;',
        '  bash) printf "bash\\tinstall ok installed\\n" ;;',
        'esac; done',
        'for p in "$@"; do case "$p" in libfoo|removed|broken|bash) ;; -*) ;; *) exit 1 ;; esac; done',
      ].join('\n') + '\n',
    );
    chmodSync(join(bin, 'dpkg-query'), 0o755);
    const r = await exec('bash', ['-c', '. scripts/lib.sh && missing_packages libfoo foo removed bash broken lib'], {
      cwd: ROOT,
      env: { PATH: `${bin}:/usr/bin:/bin` },
    });
    expect(r.stdout.split('\n').filter(Boolean)).toEqual(['foo', 'removed', 'broken', 'lib']);
    expect(readFileSync(asked, 'utf8').trim().split('\n')).toHaveLength(1);
  });

  it('an apt error is shown in full', async () => {
    const bin = standIns('apt-error', {
      update: 'exit 0',
      install: 'echo "Reading package lists..."; echo "E: Unable to locate package nonesuch" >&2; exit 100',
    });
    const r = await withLib('apt_install nonesuch', bin);
    expect(r.code).toBe(100);
    expect(r.stderr).toContain(
      'setup: apt failed (exit status 100); its output:\nReading package lists...\nE: Unable to locate package nonesuch',
    );
  });
});
