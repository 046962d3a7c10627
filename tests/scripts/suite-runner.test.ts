// What makes a suite run "less than it should" for scripts/test.sh: test files it
// expects that did not run, files it does not list, files without a test, and
// skipped tests (only those this machine cannot run pass, and not with CI set);
// and that no configuration or lint rule lets a stray `.only` through.
import { readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { ESLint } from 'eslint';
import { describe, expect, it } from 'vitest';
// @ts-expect-error: a plain script without type declarations
import { ciSet, judgeReport } from '../../scripts/vitest-counts.mjs';
import { unlessMachineCannot } from '../../e2e/support/skips';

const ROOT = resolve(__dirname, '../..');

type Status = 'passed' | 'failed' | 'skipped' | 'pending' | 'todo';
/** A Vitest JSON report of files under /repo, each with tests of the given statuses and titles. */
const report = (files: Record<string, { status?: 'passed' | 'failed'; tests: [Status, string][] }>) => ({
  testResults: Object.entries(files).map(([name, f]) => ({
    name: `/repo/${name}`,
    status: f.status ?? (f.tests.some(([s]) => s === 'failed') ? 'failed' : 'passed'),
    assertionResults: f.tests.map(([status, title]) => ({ status, title, ancestorTitles: ['suite'] })),
  })),
});

const marked = unlessMachineCannot('needs root', 'mounting a tmpfs needs root');

describe('judging a suite run', () => {
  it.each([
    {
      case: 'every listed file ran its tests',
      files: { 'a.test.ts': { tests: [['passed', 'x']] }, 'b.test.ts': { tests: [['failed', 'y']] } },
      expected: ['a.test.ts', 'b.test.ts'],
      faults: [],
      machine: [],
    },
    {
      case: 'a listed file did not run',
      files: { 'a.test.ts': { tests: [['passed', 'x']] } },
      expected: ['a.test.ts', 'gone.test.ts'],
      faults: ['gone.test.ts: expected, but did not run'],
      machine: [],
    },
    {
      case: 'a file runs that the suite does not list',
      files: { 'a.test.ts': { tests: [['passed', 'x']] }, 'new.test.ts': { tests: [['passed', 'y']] } },
      expected: ['a.test.ts'],
      faults: ['new.test.ts: runs, but is not among the files the suite expects'],
      machine: [],
    },
    {
      case: 'a file holds no test',
      files: { 'a.test.ts': { tests: [] } },
      expected: ['a.test.ts'],
      faults: ['a.test.ts: holds no test'],
      machine: [],
    },
    {
      case: 'the suite lists nothing',
      files: { 'a.test.ts': { tests: [['passed', 'x']] } },
      expected: undefined,
      faults: ['lists no test files it expects'],
      machine: [],
    },
    {
      case: 'skipped and to-do tests without a reason',
      files: {
        'a.test.ts': {
          tests: [
            ['skipped', 'x (skipped: not wanted today)'],
            ['pending', 'y'],
            ['todo', marked],
          ],
        },
      },
      expected: ['a.test.ts'],
      faults: [
        'a.test.ts: "suite › x (skipped: not wanted today)" was skipped',
        'a.test.ts: "suite › y" was skipped',
        `a.test.ts: "suite › ${marked}" is still to do`,
      ],
      machine: [],
    },
    {
      case: 'tests this machine cannot run',
      files: {
        'a.test.ts': {
          tests: [
            ['skipped', marked],
            ['skipped', `${marked} again`],
            ['passed', 'z'],
          ],
        },
        'b.test.ts': { tests: [['skipped', unlessMachineCannot('w', 'no second disk')]] },
      },
      expected: ['a.test.ts', 'b.test.ts'],
      faults: [],
      machine: ['a.test.ts: 2 tests (mounting a tmpfs needs root)', 'b.test.ts: 1 test (no second disk)'],
    },
    {
      case: 'tests this machine cannot run, with CI set',
      ci: true,
      files: { 'a.test.ts': { tests: [['skipped', marked]] } },
      expected: ['a.test.ts'],
      faults: [`a.test.ts: "suite › ${marked}" was skipped with CI set (this machine cannot: mounting a tmpfs needs root)`],
      machine: [],
    },
    {
      case: 'a file that failed in a hook (its skipped tests are its failure)',
      files: { 'a.test.ts': { status: 'failed', tests: [['skipped', 'x']] } },
      expected: ['a.test.ts'],
      faults: [],
      machine: [],
    },
  ] as const)('$case', ({ files, expected, faults, machine, ...rest }) => {
    const ci = 'ci' in rest ? rest.ci : false;
    const judged = judgeReport(report(files as never), { expected, root: '/repo', ci });
    expect(judged).toEqual({ faults, machine });
  });

  it.each([
    [undefined, false],
    ['', false],
    ['0', false],
    ['false', false],
    ['FALSE', false],
    ['true', true],
    ['1', true],
  ])('reads CI=%j as %s', (value, set) => {
    expect(ciSet(value)).toBe(set);
  });
});

describe('a stray .only', () => {
  const configs = readdirSync(ROOT).filter((f) => /^vitest(\..+)?\.config\.ts$/.test(f));

  it.each(configs)('fails the run under %s', async (file) => {
    const config = (await import(join(ROOT, file))).default;
    expect(config.test.allowOnly).toBe(false);
  });

  it.each([
    ["it.only('a', () => {});", true],
    ["describe.only('a', () => {});", true],
    ["test.only('a', () => {});", true],
    ["it.each([1]).only('a %s', () => {});", true],
    ["describe.skipIf(false).only('a', () => {});", true],
    ["it('a', () => {});", false],
    ["describe.sequential.only('a', () => {});", true],
    ['export const o = { only: 1 }.only;', false],
    ['const o = { only: 1 };\nexport const v = o.only;', false],
  ])('is a lint error in a test file: %s → %s', async (code, flagged) => {
    const [result] = await new ESLint({ cwd: ROOT }).lintText(
      `import { describe, it, test } from 'vitest';\n${code}\nexport { describe, it, test };\n`,
      {
        filePath: join(ROOT, 'e2e/browser/only-check.test.ts'),
      },
    );
    expect(result.messages.filter((m) => m.ruleId === 'no-restricted-syntax').length > 0).toBe(flagged);
  });
});
