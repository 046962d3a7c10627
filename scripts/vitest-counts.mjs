// Reads a Vitest JSON report and judges it for the closing lines of scripts/test.sh.
// Prints "passed failed skipped" on its first line, then one line per finding:
//   failed <text>     a test that failed ("file › describe › title"), or a file that
//                     failed outside its tests;
//   fault <text>      the suite ran less than it should: a test file it lists did not
//                     run, a file runs that it does not list, a file holds no test, or
//                     a test was skipped without a reason this machine cannot help;
//   machine <text>    tests skipped because this machine cannot run them (the reason
//                     is in their title, see e2e/support/skips.ts); with CI set, such
//                     a skip is a fault too, since CI is set up to run everything.
// A test file that failed without a failed test in it (a beforeAll or afterAll hook
// threw, or the file could not be loaded: Vitest then marks its tests skipped, or
// lists none) counts as one failed test, and its skipped tests are not judged.
//
//   node scripts/vitest-counts.mjs <report.json> [<suite> <files.json>]
//
// <files.json> maps each suite to the test files it expects (paths from the
// repository's root); without a suite only the counts are printed.
import { readFileSync } from 'node:fs';
import { relative } from 'node:path';
import { pathToFileURL } from 'node:url';

/** The mark a skipped test's title carries when this machine cannot run it. */
export const MACHINE_MARK = /\(skipped, this machine cannot: ([^)]+)\)/;

/** Counts of one report: tests passed, tests failed (and files failed outside their tests), tests skipped or to do. */
export function countReport(report) {
  let failed = 0;
  for (const file of report.testResults ?? []) {
    const failedTests = (file.assertionResults ?? []).filter((t) => t.status === 'failed').length;
    failed += file.status === 'failed' ? Math.max(1, failedTests) : failedTests;
  }
  return { passed: report.numPassedTests ?? 0, failed, skipped: (report.numPendingTests ?? 0) + (report.numTodoTests ?? 0) };
}

const fullName = (t) => [...(t.ancestorTitles ?? []), t.title].join(' › ');

/**
 * The failures of one report by name, for the closing lines: "file › describe › title"
 * for each failed test, and "file: failed outside its tests (…)" for a file whose hook
 * threw or that could not be loaded.
 */
export function failedTests(report, root) {
  const names = [];
  for (const file of report.testResults ?? []) {
    const path = relative(root, file.name);
    const failed = (file.assertionResults ?? []).filter((t) => t.status === 'failed');
    for (const t of failed) names.push(`${path} › ${fullName(t)}`);
    if (file.status === 'failed' && failed.length === 0) {
      const why = (file.message ?? '').split('\n')[0].trim();
      names.push(`${path}: failed outside its tests${why ? ` (${why})` : ''}`);
    }
  }
  return names;
}

/**
 * What ran less than the suite says it should (`faults`), and the skips this machine
 * cannot help (`machine`, one line per file and reason). `expected` lists the suite's
 * test files from `root`; `ci` makes every skip a fault.
 */
export function judgeReport(report, { expected, root, ci = false }) {
  const faults = [];
  const machine = [];
  const ran = new Map((report.testResults ?? []).map((f) => [relative(root, f.name), f]));
  if (!expected) faults.push('lists no test files it expects');
  for (const file of expected ?? []) if (!ran.has(file)) faults.push(`${file}: expected, but did not run`);
  for (const [file, result] of ran) {
    if (expected && !expected.includes(file)) faults.push(`${file}: runs, but is not among the files the suite expects`);
    const tests = result.assertionResults ?? [];
    if (result.status === 'failed') continue; // counted as a failure already
    if (tests.length === 0) faults.push(`${file}: holds no test`);
    const reasons = new Map();
    for (const t of tests) {
      if (t.status === 'passed' || t.status === 'failed') continue;
      const name = fullName(t);
      const why = t.status === 'todo' ? undefined : MACHINE_MARK.exec(name)?.[1];
      if (why === undefined) faults.push(`${file}: "${name}" ${t.status === 'todo' ? 'is still to do' : 'was skipped'}`);
      else if (ci) faults.push(`${file}: "${name}" was skipped with CI set (this machine cannot: ${why})`);
      else reasons.set(why, (reasons.get(why) ?? 0) + 1);
    }
    for (const [why, n] of reasons) machine.push(`${file}: ${n} ${n === 1 ? 'test' : 'tests'} (${why})`);
  }
  return { faults, machine };
}

/** CI counts as set unless it is empty, "0" or "false". */
export const ciSet = (value) => value !== undefined && !['', '0', 'false'].includes(value.toLowerCase());

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const [reportPath, suite, filesPath] = process.argv.slice(2);
  const report = JSON.parse(readFileSync(reportPath, 'utf8'));
  const { passed, failed, skipped } = countReport(report);
  console.log(passed, failed, skipped);
  for (const name of failedTests(report, process.cwd())) console.log(`failed ${name}`);
  if (suite) {
    const lists = JSON.parse(readFileSync(filesPath, 'utf8'));
    const { faults, machine } = judgeReport(report, { expected: lists[suite], root: process.cwd(), ci: ciSet(process.env.CI) });
    for (const f of faults) console.log(`fault ${f}`);
    for (const m of machine) console.log(`machine ${m}`);
  }
}
