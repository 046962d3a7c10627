// The closing lines of scripts/test.sh: the tests as their runner counts them, the
// checks that are not tests (here the TypeScript check) on lines of their own, and
// what made a suite run less than it should (files it expects that did not run,
// skipped tests) or was skipped because this machine cannot run it.
// The unit suite runs the real Vitest on fixture files (fixtures/vitest-report)
// through a stand-in `npx` that swaps the suite's config for the fixtures' and
// plays the TypeScript check with the exit status given.
import { execFile } from 'node:child_process';
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';

const ROOT = resolve(__dirname, '../..');
const FIXTURES = join(__dirname, 'fixtures/vitest-report');
const FAILED = 'failed tests:';

describe('the closing lines of the test run', () => {
  const dir = mkdtempSync(join(tmpdir(), 'qorvane-test-summary-'));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));
  writeFileSync(
    join(dir, 'npx'),
    `#!/bin/bash
case "$1" in
  tsc) echo "ui/x.ts(1,1): error TS2322: made up"; exit "$TSC_STATUS" ;;
  vitest)
    shift
    args=()
    for a in "$@"; do case "$a" in *.config.ts) args+=(${JSON.stringify(join(FIXTURES, 'vitest.config.ts'))}) ;; *) args+=("$a") ;; esac; done
    exec ${JSON.stringify(join(ROOT, 'node_modules/.bin/vitest'))} "\${args[@]}" $PICK ;;
esac
exit 127
`,
  );
  chmodSync(join(dir, 'npx'), 0o755);

  /** Runs the unit suite expecting the fixture files `expected`; its output, exit status, and Vitest's own count of tests (from its "Tests" line). */
  const unitSuite = (tsc: number, pick: string, expected: string[], ci: string) => {
    const name = `${tsc}-${pick.replace(/\W/g, '')}-${expected.join('').replace(/\W/g, '')}-${ci}`;
    const files = join(dir, `files-${name}.json`);
    writeFileSync(files, JSON.stringify({ unit: expected.map((f) => `tests/scripts/fixtures/vitest-report/${f}.test.ts`) }));
    return new Promise<{ code: number; out: string; vitest: Record<string, number> }>((done) => {
      execFile(
        'bash',
        ['scripts/test.sh', 'unit'],
        {
          cwd: ROOT,
          env: {
            HOME: dir,
            PATH: `${dir}:${dirname(process.execPath)}:/usr/bin:/bin`,
            CI: ci,
            NO_COLOR: '1',
            TSC_STATUS: String(tsc),
            PICK: pick,
            QORVANE_NODE_DIR: join(dir, 'none'),
            QORVANE_TEST_RESULTS: join(dir, `results-${name}`),
            QORVANE_SUITE_FILES: files,
            QORVANE_FIXTURE_CACHE: join(dir, 'cache'),
          },
          maxBuffer: 8 << 20,
        },
        (error, stdout) => {
          const line = stdout.split('\n').find((l) => /^\s*Tests\s+\d/.test(l)) ?? '';
          const vitest = { passed: 0, failed: 0, skipped: 0 };
          for (const [, n, what] of line.matchAll(/(\d+) (passed|failed|skipped)/g)) vitest[what as keyof typeof vitest] = Number(n);
          done({ code: error ? ((error as { code?: number }).code ?? -1) : 0, out: stdout, vitest });
        },
      );
    });
  };

  const F = 'tests/scripts/fixtures/vitest-report';
  const LESS = 'suites that ran less than they should:';
  const MACHINE = 'skipped, this machine cannot run them:';
  it.each([
    {
      case: 'a test filtered out is a skip without a reason',
      tsc: 0,
      pick: 'one-fails -t passes',
      expected: ['one-fails'],
      ci: '',
      counts: [1, 0, 1],
      typecheck: 'passed',
      report: [LESS, `  unit: ${F}/one-fails.test.ts: "fails" was skipped`],
      ok: false,
    },
    {
      case: 'a failing type check',
      tsc: 2,
      pick: 'machine-cannot',
      expected: ['machine-cannot'],
      ci: '',
      counts: [1, 0, 1],
      typecheck: 'FAILED',
      report: [MACHINE, `  unit: ${F}/machine-cannot.test.ts: 1 test (a made-up lack)`],
      ok: false,
    },
    {
      case: 'a failing test',
      tsc: 0,
      pick: 'one-fails',
      expected: ['one-fails'],
      ci: '',
      counts: [1, 1, 0],
      typecheck: 'passed',
      report: [FAILED, `  unit: ${F}/one-fails.test.ts › fails`],
      ok: false,
    },
    {
      case: 'a test this machine cannot run',
      tsc: 0,
      pick: 'machine-cannot',
      expected: ['machine-cannot'],
      ci: '',
      counts: [1, 0, 1],
      typecheck: 'passed',
      report: [MACHINE, `  unit: ${F}/machine-cannot.test.ts: 1 test (a made-up lack)`],
      ok: true,
    },
    {
      case: 'a test this machine cannot run, with CI set',
      tsc: 0,
      pick: 'machine-cannot',
      expected: ['machine-cannot'],
      ci: 'true',
      counts: [1, 0, 1],
      typecheck: 'passed',
      report: [
        LESS,
        `  unit: ${F}/machine-cannot.test.ts: "needs what this machine lacks (skipped, this machine cannot: a made-up lack)" ` +
          'was skipped with CI set (this machine cannot: a made-up lack)',
      ],
      ok: false,
    },
    {
      case: 'an expected file that did not run, and one that is not expected',
      tsc: 0,
      pick: 'machine-cannot',
      expected: ['one-fails'],
      ci: '',
      counts: [1, 0, 1],
      typecheck: 'passed',
      report: [
        LESS,
        `  unit: ${F}/one-fails.test.ts: expected, but did not run`,
        `  unit: ${F}/machine-cannot.test.ts: runs, but is not among the files the suite expects`,
        MACHINE,
        `  unit: ${F}/machine-cannot.test.ts: 1 test (a made-up lack)`,
      ],
      ok: false,
    },
  ])('$case', async (c) => {
    const { tsc, pick, expected, ci, counts, typecheck, report, ok } = c;
    const [passed, failed, skipped] = counts;
    const r = await unitSuite(tsc, pick, expected, ci);
    // The closing line counts exactly what Vitest counted; the type check is not among them.
    expect(r.vitest).toEqual({ passed, failed, skipped });
    const lines = r.out.trimEnd().split('\n');
    expect(lines.at(-1)).toBe(`tests: ${passed} passed, ${failed} failed, ${skipped} skipped`);
    expect(lines.at(-2)).toBe(`checks: ${tsc ? '0 passed, 1 failed (typecheck)' : '1 passed, 0 failed'}`);
    expect(lines).toContain(`check typecheck: ${typecheck}`);
    // The failed tests, what ran less than it should, and the skips this machine cannot help, just before.
    expect(lines.slice(-2 - report.length, -2)).toEqual(report);
    const headings = (ls: string[]) => ls.filter((l) => l === LESS || l === MACHINE || l === FAILED);
    expect(headings(lines)).toEqual(headings(report));
    expect(lines.some((l) => l.startsWith('failing suites:'))).toBe(!ok && (failed > 0 || report[0] === LESS));
    expect(r.code === 0).toBe(ok);
  });
});

describe('the closing lines of a C++ suite', () => {
  const dir = mkdtempSync(join(tmpdir(), 'qorvane-ctest-summary-'));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));
  // A stand-in ctest that prints the output it is given, as Wine's runs print it (CRLF).
  writeFileSync(join(dir, 'ctest'), '#!/bin/bash\nsed "s/$/\\r/" "$CTEST_OUT"\nexit "$CTEST_STATUS"\n');
  chmodSync(join(dir, 'ctest'), 0o755);

  const FAILED_RUN = `Test project /repo/build/cmake
    Start 1: Durable.WritesCopy
1/3 Test #1: Durable.WritesCopy ...............   Passed    0.01 sec
    Start 2: Shell.QuitsOnce
2/3 Test #2: Shell.QuitsOnce ..................***Failed    0.20 sec
Running main() from gtest_main.cc
Note: Google Test filter = Shell.QuitsOnce
[==========] Running 1 test from 1 test suite.
[ RUN      ] Shell.QuitsOnce
shell_test.cpp:41: Failure
Expected equality of these values:
  quits
    Which is: 2
  1
shell_test.cpp:42: Failure
Value of: closed
[  FAILED  ] Shell.QuitsOnce (3 ms)

    Start 3: Overlay.Raises
3/3 Test #3: Overlay.Raises ...................***Timeout  60.00 sec
wine: could not load kernel32.dll, status c0000135

33% tests passed, 2 tests failed out of 3

Total Test time (real) =  60.30 sec

The following tests FAILED:
\t  2 - Shell.QuitsOnce (Failed)
\t  3 - Overlay.Raises (Timeout)
Errors while running CTest
`;
  const SKIPPED_RUN = `1/2 Test #1: A.B ...   Passed    0.01 sec
2/2 Test #2: A.C ...***Skipped   0.01 sec

100% tests passed, 0 tests failed out of 2

The following tests did not run:
\t  2 - A.C (Skipped)
`;
  it.each([
    {
      case: 'every test passed',
      out: '1/1 Test #1: A.B ...   Passed    0.01 sec\n\n100% tests passed, 0 tests failed out of 1\n',
      status: 0,
      closing: 'tests: 1 passed, 0 failed, 0 skipped',
      named: [],
      ok: true,
    },
    {
      case: 'two failures, each named',
      out: FAILED_RUN,
      status: 8,
      closing: 'tests: 1 passed, 2 failed, 0 skipped',
      // Under each, what it printed, without GoogleTest's banners: the first six lines at most.
      named: [
        '  cpp: Shell.QuitsOnce (Failed)',
        '    shell_test.cpp:41: Failure',
        '    Expected equality of these values:',
        '      quits',
        '        Which is: 2',
        '      1',
        '    shell_test.cpp:42: Failure',
        '  cpp: Overlay.Raises (Timeout)',
        '    wine: could not load kernel32.dll, status c0000135',
      ],
      ok: false,
    },
    {
      case: 'no summary at all (the build failed)',
      out: 'make: *** [all] Error 2\n',
      status: 2,
      closing: 'tests: 0 passed, 1 failed, 0 skipped',
      named: [`  cpp: the build or the run failed before ctest's summary (see ${join(dir, 'results', 'ctest-cpp.log')})`],
      ok: false,
    },
    { case: 'a skipped test', out: SKIPPED_RUN, status: 0, closing: 'tests: 1 passed, 0 failed, 1 skipped', named: [], ok: false },
  ])('$case', async ({ out, status, closing, named, ok }) => {
    const file = join(dir, 'out.txt');
    writeFileSync(file, out);
    const r = await new Promise<{ code: number; lines: string[] }>((done) => {
      execFile(
        'bash',
        ['scripts/test.sh', 'cpp'],
        {
          cwd: ROOT,
          env: { PATH: `${dir}:/usr/bin:/bin`, CTEST_OUT: file, CTEST_STATUS: String(status), QORVANE_TEST_RESULTS: join(dir, 'results') },
        },
        (error, stdout) => done({ code: error ? ((error as { code?: number }).code ?? -1) : 0, lines: stdout.trimEnd().split('\n') }),
      );
    });
    expect(r.lines.at(-1)).toBe(closing);
    const at = r.lines.indexOf(FAILED);
    expect(at === -1 ? [] : r.lines.slice(at + 1, at + 1 + named.length)).toEqual(named);
    expect(at !== -1).toBe(named.length > 0);
    expect(r.lines.includes('failing suites: cpp')).toBe(!ok);
    expect(r.code === 0).toBe(ok);
  });
});
