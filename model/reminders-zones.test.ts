// Runs the reminder tests in child processes under other TZ values: every run
// must pass, and all runs must decide the same for the same instants. A zone
// with a half-hour offset would catch a lead window read off the local clock.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(new URL('.', import.meta.url)), '..');
const vitestBin = join(root, 'node_modules', 'vitest', 'vitest.mjs');
const zones = ['UTC', 'America/Los_Angeles', 'Asia/Kolkata'];

interface Dump {
  zoneOffset: number;
  outcomes: unknown[];
}

let dir: string;
const dumps = new Map<string, Dump>();
const running = new Set<ChildProcess>();

function killGroup(child: ChildProcess): void {
  try {
    if (child.pid !== undefined) process.kill(-child.pid, 'SIGKILL');
  } catch {
    // Already gone.
  }
}

function runUnder(zone: string, out: string): Promise<{ status: number | null; output: string }> {
  const env: NodeJS.ProcessEnv = {};
  for (const [k, v] of Object.entries(process.env)) if (!k.startsWith('VITEST')) env[k] = v;
  env.TZ = zone;
  env.QORVANE_REMINDER_DUMP = out;
  return new Promise((resolveRun) => {
    const child = spawn(process.execPath, [vitestBin, 'run', '--config', 'vitest.config.ts', '--reporter=dot', 'model/reminders.test.ts'], {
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
  dir = mkdtempSync(join(tmpdir(), 'qorvane-reminder-zones-'));
  for (const zone of zones) {
    const out = join(dir, `${zone.replace(/\//g, '_')}.json`);
    const run = await runUnder(zone, out);
    if (run.status !== 0) throw new Error(`reminder tests failed under TZ=${zone}:\n${run.output}`);
    dumps.set(zone, JSON.parse(readFileSync(out, 'utf8')) as Dump);
  }
}, 300_000);

afterAll(() => {
  for (const child of running) killGroup(child);
  if (dir) rmSync(dir, { recursive: true, force: true });
});

describe('reminders under several time zones', () => {
  it('ran each child in its own zone', () => {
    expect(zones.map((z) => dumps.get(z)!.zoneOffset)).toEqual([0, 480, -330]);
  });

  it('decides the same for the same instants in every zone', () => {
    const [first, ...rest] = zones.map((z) => dumps.get(z)!.outcomes);
    expect(first.length).toBeGreaterThan(20);
    for (const outcomes of rest) expect(outcomes).toEqual(first);
  });
});
