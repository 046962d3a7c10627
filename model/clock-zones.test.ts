// Runs the clock tests in child processes under several TZ values and checks
// that every run passes and that all runs read the same keys and countdowns
// for the same instants.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { spawnSync } from 'node:child_process';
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

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), 'qorvane-zones-'));
  for (const zone of zones) {
    const out = join(dir, `${zone.replace(/\//g, '_')}.json`);
    const env: NodeJS.ProcessEnv = {};
    for (const [k, v] of Object.entries(process.env)) if (!k.startsWith('VITEST')) env[k] = v;
    env.TZ = zone;
    env.QORVANE_CLOCK_DUMP = out;
    const run = spawnSync(
      process.execPath,
      [vitestBin, 'run', '--config', 'vitest.config.ts', '--reporter=dot', 'model/clock.test.ts'],
      { cwd: root, env, encoding: 'utf8', timeout: 120_000, killSignal: 'SIGKILL' },
    );
    if (run.status !== 0) {
      throw new Error(`clock tests failed under TZ=${zone}:\n${run.stdout}\n${run.stderr}`);
    }
    dumps.set(zone, JSON.parse(readFileSync(out, 'utf8')) as Dump);
  }
}, 300_000);

afterAll(() => {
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
