// What starts Wine programs in the test runs (scripts/lib.sh:
// without_address_randomization) starts them with the heap at a fixed place, so
// that it never lands on the address Wine maps its shared user data at.
import { execFileSync } from 'node:child_process';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { unlessMachineCannot } from '../../e2e/support/skips';

const ROOT = resolve(__dirname, '../..');
const ARCH = process.arch === 'x64' ? 'x86_64' : process.arch;
const bash = (script: string) => execFileSync('bash', ['-c', `. scripts/lib.sh; ${script}`], { cwd: ROOT, encoding: 'utf8' });
const heapOf = (runner: string) => bash(`${runner} grep -F '[heap]' /proc/self/maps`).split(' ')[0];
const OFF = 'bash -c ". scripts/lib.sh; address_randomization_off && echo off || echo on"';

let cannot = '';
try {
  execFileSync('setarch', [ARCH, '-R', 'true'], { stdio: 'ignore' });
} catch {
  cannot = 'a process may not turn address randomization off here';
}

describe('programs started for Wine', () => {
  it.skipIf(cannot !== '')(unlessMachineCannot('start with their heap at the same place every time', cannot), () => {
    const fixed = [1, 2, 3].map(() => heapOf('without_address_randomization'));
    expect(fixed[0]).toMatch(/^[0-9a-f]+-[0-9a-f]+$/);
    expect(new Set(fixed).size).toBe(1);
    // Randomized, the same program's heap moves from start to start.
    const moving = new Set([1, 2, 3, 4].map(() => heapOf(`setarch ${ARCH}`)));
    expect(moving.size).toBeGreaterThan(1);
    // The scripts started so know it (scripts/windows-core.sh then does not start itself again).
    expect(bash(`without_address_randomization ${OFF}`)).toBe('off\n');
    expect(bash(`setarch ${ARCH} ${OFF}`)).toBe('on\n');
  });
});
