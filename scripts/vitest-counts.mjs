// Reads a Vitest JSON report and prints "passed failed skipped" for the closing
// line of scripts/test.sh. A test file that failed without a failed test in it
// (a beforeAll or afterAll hook threw, or the file could not be loaded: Vitest
// then marks its tests skipped, or lists none) counts as one failed test.
//
//   node scripts/vitest-counts.mjs <report.json>
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

/** Counts of one report: tests passed, tests failed (and files failed outside their tests), tests skipped or to do. */
export function countReport(report) {
  let failed = 0;
  for (const file of report.testResults ?? []) {
    const failedTests = (file.assertionResults ?? []).filter((t) => t.status === 'failed').length;
    failed += file.status === 'failed' ? Math.max(1, failedTests) : failedTests;
  }
  return { passed: report.numPassedTests ?? 0, failed, skipped: (report.numPendingTests ?? 0) + (report.numTodoTests ?? 0) };
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const { passed, failed, skipped } = countReport(JSON.parse(readFileSync(process.argv[2], 'utf8')));
  console.log(passed, failed, skipped);
}
