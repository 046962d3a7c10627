// How old must a change be to survive a SIGKILL of the program's whole process
// tree (UI, web and network processes at once, as a power cut leaves them)?
//
// For each delay t, TRIALS times: tick a task through the interface of the real
// program (testable build, private X server and session bus), wait t seconds,
// kill the whole tree with SIGKILL, start the program again and look whether the
// stored document still holds the tick. Prints one row per delay and the
// smallest delay at which every trial survived, beside the web view's storage
// commit delay measured in the same run: the time from a tick until the storage
// files on disk change (local storage alone loses every change younger than
// that; the durable copy, written and fsync'd within milliseconds of the save,
// is what closes the gap).
//
// Run after `make build`:  node bench/crash-durability/run.mjs [trials] [delays in s, comma-separated]
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import '../../scripts/ts-register.mjs';

const { Desktop, sleep } = await import('../../e2e/desktop/harness.ts');
const { KEY, killTree, oneCharacterDocument, plantAndReload, start, storedText, quit } =
  await import('../../e2e/desktop/reliability-util.ts');

const TRIALS = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 10;
const DELAYS = (process.argv[3] ?? '0.05,0.1,0.3,0.6,1,2')
  .split(',')
  .map(Number)
  .filter((n) => n >= 0);
const TASK = 'abyss-dungeon'; // counts 0..14, so every click changes the document

const COMMIT_SAMPLES = 10;

/** Rejects when `promise` takes longer than `ms`, so that a stuck step ends the run instead of hanging it. */
const within = (promise, ms, what) =>
  Promise.race([promise, new Promise((_, fail) => setTimeout(() => fail(new Error(`${what}: no result in ${ms} ms`)), ms).unref())]);

const countOf = async (program) => {
  const doc = JSON.parse(await storedText(program));
  return (doc.progress.c1 ?? {})[TASK] ?? 0;
};

const click = () =>
  within(
    program.eval(`
      document.querySelector('.char-card [data-task-id="${TASK}"]').click();
      return (JSON.parse(localStorage.getItem(${JSON.stringify(KEY)})).progress.c1 || {})['${TASK}'] ?? 0;`),
    30_000,
    'the click',
  );

/** Size and modification time of every file of the web view's local storage. */
const storageFiles = () => {
  const dir = join(desktop.dataHome, 'qorvane', 'localstorage');
  let names = [];
  try {
    names = readdirSync(dir);
  } catch {
    return '';
  }
  return names
    .map((name) => {
      try {
        const st = statSync(join(dir, name));
        return `${name}:${st.size}:${st.mtimeMs}`;
      } catch {
        return `${name}:gone`;
      }
    })
    .sort()
    .join(' ');
};

/** Seconds from a tick until the storage files on disk change (the web view's commit), polled every 5 ms. */
const commitDelay = async () => {
  const before = storageFiles();
  await click();
  const t0 = performance.now();
  while (storageFiles() === before) {
    if (performance.now() - t0 > 10_000) throw new Error('the storage files did not change within 10 s of a tick');
    await sleep(5);
  }
  return (performance.now() - t0) / 1000;
};

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const desktop = await Desktop.start();
let program;
const rows = [];
let commit;
try {
  program = await start(desktop);
  await plantAndReload(program, oneCharacterDocument());
  await sleep(1500);
  const delays = [];
  for (let i = 0; i < COMMIT_SAMPLES; i++) {
    delays.push(await commitDelay());
    await sleep(1500); // past the commit of this tick
  }
  commit = median(delays);
  console.log(
    `storage commit delay, tick to changed files on disk (${COMMIT_SAMPLES} ticks): median ${commit.toFixed(3)} s, ` +
      `min ${Math.min(...delays).toFixed(3)} s, max ${Math.max(...delays).toFixed(3)} s`,
  );
  console.log(`SIGKILL of the whole process tree t seconds after a task click (${TRIALS} trials each)`);
  for (const delay of DELAYS) {
    let survived = 0;
    for (let trial = 0; trial < TRIALS; trial++) {
      const clicked = await click();
      await sleep(delay * 1000);
      await within(killTree(program), 30_000, 'the kill');
      program = await within(start(desktop), 90_000, 'the restart');
      const after = await within(countOf(program), 30_000, 'reading the stored document');
      if (after === clicked) survived++;
      // Let the restart's own write of the document settle before the next tick.
      await sleep(1000);
    }
    rows.push({ delay, survived });
    console.log(`t = ${String(delay).padStart(4)} s   survived ${String(survived).padStart(2)}/${TRIALS}`);
  }
} finally {
  if (program) await quit(program).catch(() => program.stop());
  await desktop.close();
}

// The smallest delay from which on every delay measured survived every trial.
let smallest;
for (let i = rows.length - 1; i >= 0 && rows[i].survived === TRIALS; i--) smallest = rows[i].delay;
console.log(
  smallest === undefined ? 'no delay measured always survived' : `smallest delay that always survived (${TRIALS} trials): ${smallest} s`,
);
// Compared with the web view's storage commit delay measured above.
if (smallest !== undefined && commit !== undefined) {
  console.log(`BENCH\tchange age that always survives SIGKILL\t${smallest}\tweb view storage commit delay, measured\t${commit}\ts`);
}
