// The closing line of scripts/test.sh: Vitest's own report of a run with failing
// hooks, a file that cannot be loaded and skipped tests, counted as the line says.
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, describe, expect, it } from 'vitest';
// @ts-expect-error: a plain script without type declarations
import { countReport, failedTests } from '../../scripts/vitest-counts.mjs';

const ROOT = resolve(__dirname, '../..');
const FIXTURES = join(__dirname, 'fixtures/vitest-report');

describe('the Vitest counts of the closing line', () => {
  const dir = mkdtempSync(join(tmpdir(), 'qorvane-vitest-counts-'));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  it('counts a file whose hook failed or that could not load as a failure, and every skipped test', async () => {
    const report = join(dir, 'report.json');
    const run = await promisify(execFile)(
      'npx',
      ['vitest', 'run', '--config', join(FIXTURES, 'vitest.config.ts'), '--reporter=json', `--outputFile.json=${report}`],
      { cwd: ROOT, env: { ...process.env, HOME: dir, CI: '1', QORVANE_FIXTURE_CACHE: join(dir, 'cache') } },
    ).then(
      () => 0,
      (e: { code?: number }) => e.code ?? -1,
    );
    expect(run).toBe(1);
    const parsed = JSON.parse(readFileSync(report, 'utf8'));
    // Per file: before-all-throws 0/1/2, after-all-throws 1/1/2, cannot-load 0/1/0, one-fails 1/1/0,
    // machine-cannot 1/0/1.
    expect(parsed.testResults).toHaveLength(5);
    expect(countReport(parsed)).toEqual({ passed: 3, failed: 4, skipped: 5 });
    // Each failure by name: the failed test, and each file that failed outside its tests (with why, when Vitest says).
    expect(failedTests(parsed, FIXTURES).sort()).toEqual([
      'after-all-throws.test.ts: failed outside its tests',
      'before-all-throws.test.ts: failed outside its tests',
      'cannot-load.test.ts: failed outside its tests (the file cannot be loaded)',
      'one-fails.test.ts › fails',
    ]);
  });
});
