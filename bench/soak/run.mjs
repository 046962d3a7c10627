// Soak: the real program with the overlay on for a long time, the overlay
// re-reading and redrawing a 60-character document every 2 seconds, and the main
// window ticking a task now and then (so every read sees a new text). Prints the
// resident memory of the whole process tree (UI, web and network processes) at
// the start, at ten points between and at the end.
//
// Run after `make build`:
//   node bench/soak/run.mjs [seconds]        (default 300; or QORVANE_SOAK_SECONDS)
// e.g. QORVANE_SOAK_SECONDS=14400 node bench/soak/run.mjs  for four hours.
import '../../scripts/ts-register.mjs';

const { Desktop, sleep, waitFor } = await import('../../e2e/desktop/harness.ts');
const { processTree, rssKiB, plantAndReload, start, quit } = await import('../../e2e/desktop/reliability-util.ts');

const SECONDS = Number(process.argv[2] ?? process.env.QORVANE_SOAK_SECONDS ?? 300) || 300;
const SAMPLES = 10;
const TICK_EVERY_S = 10;

const TASKS = [
  'chaos',
  'guardian',
  'abyss-dungeon',
  'paradise',
  'hourglass',
  'raid:지평 1단',
  'raid:4막 노말',
  'raid:3막 하드',
  'raid:2막 하드',
  'raid:1막 하드',
];
const characters = Array.from({ length: 60 }, (_, i) => ({
  id: `soak-${i}`,
  name: `캐릭${i + 1}`,
  server: '',
  cls: '',
  itemLevel: String(1700 + (i % 5) * 10),
  enabled: TASKS,
  earnsGold: i < 6,
  visible: true,
  collapsed: false,
  order: i,
}));

const desktop = await Desktop.start({ compositor: true });
let program;
const mib = (kib) => (kib / 1024).toFixed(1).padStart(8);
const sample = (label, t0) => {
  const pids = processTree(program.process.pid);
  const total = pids.reduce((sum, pid) => sum + rssKiB(pid), 0);
  const elapsed = ((Date.now() - t0) / 1000).toFixed(0).padStart(6);
  console.log(`${label.padEnd(6)} ${elapsed} s  ${String(pids.length).padStart(3)} processes  RSS ${mib(total)} MiB`);
  return total;
};

try {
  program = await start(desktop);
  await plantAndReload(
    program,
    JSON.stringify({ characters, settings: { overlayEnabled: true, overlay: { showRaids: true, topCount: 3 } } }),
  );
  await waitFor(
    'the overlay page',
    async () => (await program.eval(`return document.querySelectorAll('.ov-stat').length;`, 'overlay')) === 3,
    60_000,
  );
  // Counts the overlay's redraws, to show that it kept reading.
  await program.eval(
    `
    window.__draws = 0;
    new MutationObserver(() => window.__draws++).observe(document.getElementById('root'), { subtree: true, childList: true, characterData: true, attributes: true });
    return null;`,
    'overlay',
  );
  await sleep(5000); // past start-up
  console.log(`soak: ${SECONDS} s, overlay on, 60 characters, a main-window tick every ${TICK_EVERY_S} s`);
  const t0 = Date.now();
  const first = sample('start', t0);
  let last = first;
  let ticks = 0;
  const step = (SECONDS * 1000) / SAMPLES;
  for (let i = 1; i <= SAMPLES; i++) {
    const until = t0 + step * i;
    while (Date.now() < until) {
      const c = `soak-${ticks % characters.length}`;
      await program.eval(`document.querySelector('.char-card[data-char-id="${c}"] [data-task-id="chaos"]').click(); return null;`);
      ticks++;
      await sleep(Math.min(TICK_EVERY_S * 1000, Math.max(0, until - Date.now())));
    }
    last = sample(i === SAMPLES ? 'end' : `#${i}`, t0);
  }
  const draws = await program.eval(`return window.__draws;`, 'overlay');
  const gold = await program.eval(`return document.querySelector('.ov-gold .ov-value').textContent;`, 'overlay');
  console.log(`overlay mutations seen: ${draws} (figure now ${gold}); main-window ticks: ${ticks}`);
  console.log(`RSS start ${mib(first).trim()} MiB, end ${mib(last).trim()} MiB, change ${((last - first) / 1024).toFixed(1)} MiB`);
  console.log(`BENCH\tprocess tree RSS after a ${SECONDS} s soak\t${last / 1024}\tthe same at its start\t${first / 1024}\tMiB`);
} finally {
  if (program) await quit(program).catch(() => program.stop());
  await desktop.close();
}
