// The closing lines of scripts/test.sh: the tests as their runner counts them, and
// the checks that are not tests (here the TypeScript check) on lines of their own.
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

  /** Runs the unit suite; its output, exit status, and Vitest's own count of tests (from its "Tests" line). */
  const unitSuite = (tsc: number, pick: string) =>
    new Promise<{ code: number; out: string; vitest: Record<string, number> }>((done) => {
      execFile(
        'bash',
        ['scripts/test.sh', 'unit'],
        {
          cwd: ROOT,
          env: {
            HOME: dir,
            PATH: `${dir}:${dirname(process.execPath)}:/usr/bin:/bin`,
            CI: '1',
            NO_COLOR: '1',
            TSC_STATUS: String(tsc),
            PICK: pick,
            QORVANE_NODE_DIR: join(dir, 'none'),
            QORVANE_TEST_RESULTS: join(dir, `results-${tsc}-${pick.replace(/\W/g, '')}`),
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

  it.each([
    {
      tsc: 0,
      pick: 'one-fails -t passes',
      passed: 1,
      failed: 0,
      skipped: 1,
      checks: 'checks: 1 passed, 0 failed',
      typecheck: 'passed',
      ok: true,
    },
    {
      tsc: 2,
      pick: 'one-fails -t passes',
      passed: 1,
      failed: 0,
      skipped: 1,
      checks: 'checks: 0 passed, 1 failed (typecheck)',
      typecheck: 'FAILED',
      ok: false,
    },
    { tsc: 0, pick: 'one-fails', passed: 1, failed: 1, skipped: 0, checks: 'checks: 1 passed, 0 failed', typecheck: 'passed', ok: false },
  ])('type check exit $tsc, Vitest on $pick: $passed passed, $failed failed, $skipped skipped', async (c) => {
    const { tsc, pick, passed, failed, skipped, checks, typecheck, ok } = c;
    const r = await unitSuite(tsc, pick);
    // The closing line counts exactly what Vitest counted; the type check is not among them.
    expect(r.vitest).toEqual({ passed, failed, skipped });
    const lines = r.out.trimEnd().split('\n');
    expect(lines.at(-1)).toBe(`tests: ${passed} passed, ${failed} failed, ${skipped} skipped`);
    expect(lines.at(-2)).toBe(checks);
    expect(lines).toContain(`check typecheck: ${typecheck}`);
    expect(r.code === 0).toBe(ok);
  });
});
