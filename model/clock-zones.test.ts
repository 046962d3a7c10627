// Runs the clock tests in child processes under several TZ values and checks
// that every run passes and that all runs read the same keys and countdowns
// for the same instants.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(new URL('.', import.meta.url)), '..');
const vitestBin = join(root, 'node_modules', 'vitest', 'vitest.mjs');
// UTC, a zone behind UTC with daylight saving, and the zone furthest ahead.
const zones = ['UTC', 'America/Los_Angeles', 'Pacific/Kiritimati'];

interface Dump {
  zoneOffsets: number[];
  rows: unknown[];
}

let dir: string;
const dumps = new Map<string, Dump>();
const running = new Set<ChildProcess>();

/** Kills a child's whole process group (vitest starts workers of its own). */
function killGroup(child: ChildProcess): void {
  try {
    if (child.pid !== undefined) process.kill(-child.pid, 'SIGKILL');
  } catch {
    // Already gone.
  }
}

/** Runs the clock tests under one TZ; resolves with the exit status and output. */
function runUnder(zone: string, out: string): Promise<{ status: number | null; output: string }> {
  const env: NodeJS.ProcessEnv = {};
  for (const [k, v] of Object.entries(process.env)) if (!k.startsWith('VITEST')) env[k] = v;
  env.TZ = zone;
  env.QORVANE_CLOCK_DUMP = out;
  return new Promise((resolveRun) => {
    const child = spawn(process.execPath, [vitestBin, 'run', '--config', 'vitest.config.ts', '--reporter=dot', 'model/clock.test.ts'], {
      cwd: root,
      env,
      detached: true,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    running.add(child);
    let output = '';
    child.stdout!.on('data', (d) => (output += d));
    child.stderr!.on('data', (d) => (output += d));
    const timer = setTimeout(() => killGroup(child), 120_000);
    child.on('close', (status) => {
      clearTimeout(timer);
      running.delete(child);
      resolveRun({ status, output });
    });
  });
}

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'qorvane-zones-'));
  for (const zone of zones) {
    const out = join(dir, `${zone.replace(/\//g, '_')}.json`);
    const run = await runUnder(zone, out);
    if (run.status !== 0) throw new Error(`clock tests failed under TZ=${zone}:\n${run.output}`);
    dumps.set(zone, JSON.parse(readFileSync(out, 'utf8')) as Dump);
  }
}, 300_000);

afterAll(() => {
  for (const child of running) killGroup(child);
  if (dir) rmSync(dir, { recursive: true, force: true });
});

describe('clock under several time zones', () => {
  it('ran each child in its own zone', () => {
    const offsets = zones.map((z) => dumps.get(z)!.zoneOffsets);
    expect(offsets).toEqual([
      [0, 0],
      [480, 420],
      [-840, -840],
    ]);
  });

  it('reads the same keys and countdowns for the same instants in every zone', () => {
    const [first, ...rest] = zones.map((z) => dumps.get(z)!.rows);
    expect(first.length).toBeGreaterThan(100);
    for (const rows of rest) expect(rows).toEqual(first);
  });
});
