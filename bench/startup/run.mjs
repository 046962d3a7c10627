// Measures, on a private X server with a window manager and session bus:
//  - cold start to first paint: from just before the process is started to two
//    animation frames after the page's load, read from the same monotonic clock;
//    our program reports it through its test seam (testable build), MiniBrowser
//    through a beacon the page server adds to the same page;
//  - peak RSS of the whole process tree (UI, web and network processes), sampled
//    every 50 ms from the start until one second after the first paint;
//  - CPU time of the program's process tree over 60 s of idling with the overlay
//    on (QORVANE_BENCH_IDLE_SECONDS changes the span; 0 skips it).
// Every run starts with fresh HOME/XDG directories (no cache, no stored data).
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import '../../scripts/ts-register.mjs';

const { Desktop, TESTABLE_BINARY, sleep } = await import('../../e2e/desktop/harness.ts');
const { serveWeb } = await import('../../e2e/support/static-server.ts');
const { CLOCK_TICKS_PER_SECOND, treeCpuTicks, treeRssKiB } = await import('../../e2e/support/process-tree.ts');

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const RUNS = Math.max(1, Number(process.argv[2] ?? 5));

const nowNs = () => process.hrtime.bigint(); // CLOCK_MONOTONIC, as g_get_monotonic_time()

/** Peak resident memory of the tree below `pid` in bytes, sampled every 50 ms until stop(). */
function sampler(pid) {
  let peak = 0;
  const sample = () => (peak = Math.max(peak, treeRssKiB(pid) * 1024));
  const timer = setInterval(sample, 50);
  return { stop: () => (clearInterval(timer), sample(), peak) };
}

/** HOME and XDG folders of one run, new and empty. */
function freshHome(root, name) {
  const dir = join(root, name);
  for (const sub of ['home', 'data', 'cache', 'config']) mkdirSync(join(dir, sub), { recursive: true });
  return {
    HOME: join(dir, 'home'),
    XDG_DATA_HOME: join(dir, 'data'),
    XDG_CACHE_HOME: join(dir, 'cache'),
    XDG_CONFIG_HOME: join(dir, 'config'),
  };
}

// ---- our program ---------------------------------------------------------------------
async function measureOurs(desktop, run) {
  const t0 = nowNs();
  const program = await desktop.launch({ env: freshHome(desktop.root, `ours-${run}`), connect: false });
  const memory = sampler(program.process.pid);
  try {
    await program.connect(120_000);
    const deadline = Date.now() + 120_000;
    let paintedUs;
    while (Date.now() < deadline) {
      const painted = await program.request('painted');
      if (painted.painted) {
        paintedUs = painted.at;
        break;
      }
      await sleep(20);
    }
    if (paintedUs === undefined) throw new Error('our program did not paint');
    await sleep(1000);
    const peak = memory.stop();
    return { ms: Number(BigInt(paintedUs) * 1000n - t0) / 1e6, peak };
  } finally {
    memory.stop();
    await program.tray('menu-quit').catch(() => null);
    await program.process.waitExit(10_000).catch(() => null);
    await program.stop();
  }
}

// ---- MiniBrowser on the same page ---------------------------------------------------------
// The page tells the server when it has painted: two animation frames after its load.
const BEACON =
  "<script>addEventListener('load',()=>requestAnimationFrame(()=>requestAnimationFrame(()=>fetch('/__painted',{method:'POST'}))));</script>";

async function measureMini(desktop, run) {
  let painted;
  const server = await serveWeb(undefined, {
    page: (html) => html.replace('</body>', `${BEACON}</body>`),
    handle: (req, res) => {
      if (req.url !== '/__painted') return false;
      painted ??= nowNs();
      res.writeHead(204).end();
      return true;
    },
  });
  const t0 = nowNs();
  const browser = await desktop.spawnTool(MINIBROWSER, [server.url], { env: freshHome(desktop.root, `mini-${run}`) });
  const memory = sampler(browser.pid);
  try {
    const deadline = Date.now() + 120_000;
    while (painted === undefined && Date.now() < deadline) await sleep(20);
    if (painted === undefined) throw new Error('MiniBrowser did not paint');
    await sleep(1000);
    return { ms: Number(painted - t0) / 1e6, peak: memory.stop() };
  } finally {
    memory.stop();
    await browser.kill();
    await server.close();
  }
}

// ---- idle CPU with the overlay on ------------------------------------------------------------
async function measureIdleCpu(desktop, seconds, overlay = true) {
  const program = await desktop.launch({ env: freshHome(desktop.root, `idle-${overlay ? 'on' : 'off'}`) });
  try {
    await program.waitPainted(120_000);
    if (overlay) await program.eval('return await window.desktop.setOverlayEnabled(true);');
    await sleep(3000); // let the overlay page load and settle
    const before = treeCpuTicks(program.process.pid);
    const t0 = Date.now();
    await sleep(seconds * 1000);
    const ticks = treeCpuTicks(program.process.pid) - before;
    const elapsed = (Date.now() - t0) / 1000;
    return { cpuSeconds: ticks / CLOCK_TICKS_PER_SECOND, elapsed };
  } finally {
    await program.tray('menu-quit').catch(() => null);
    await program.process.waitExit(10_000).catch(() => null);
    await program.stop();
  }
}

// ---- report ----------------------------------------------------------------------------------
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const mb = (bytes) => (bytes / (1024 * 1024)).toFixed(0);

async function main() {
  if (!existsSync(TESTABLE_BINARY)) throw new Error(`${TESTABLE_BINARY} is missing: run make build`);
  if (!existsSync(MINIBROWSER)) console.log(`(no MiniBrowser at ${MINIBROWSER}: only our program is measured)`);
  const desktop = await Desktop.start();
  process.on('SIGINT', () => desktop.close().then(() => process.exit(130)));
  try {
    const ours = [];
    const mini = [];
    for (let run = 1; run <= RUNS; run++) {
      ours.push(await measureOurs(desktop, run));
      if (existsSync(MINIBROWSER)) mini.push(await measureMini(desktop, run));
    }
    const pad = (s, n) => String(s).padStart(n);
    console.log(`cold start → first paint (ms) and peak RSS of the process tree (MiB), ${RUNS} runs each`);
    console.log(`${pad('run', 4)} ${pad('Qorvane ms', 11)} ${pad('MiniBrowser ms', 15)} ${pad('Qorvane MiB', 12)} ${pad('MiniBrowser MiB', 16)}`);
    for (let i = 0; i < RUNS; i++) {
      console.log(
        `${pad(i + 1, 4)} ${pad(ours[i].ms.toFixed(0), 11)} ${pad(mini[i] ? mini[i].ms.toFixed(0) : '-', 15)} ${pad(mb(ours[i].peak), 12)} ${pad(mini[i] ? mb(mini[i].peak) : '-', 16)}`,
      );
    }
    const oursMs = median(ours.map((r) => r.ms));
    const oursRss = median(ours.map((r) => r.peak));
    if (mini.length) {
      const miniMs = median(mini.map((r) => r.ms));
      const miniRss = median(mini.map((r) => r.peak));
      console.log(`${pad('med', 4)} ${pad(oursMs.toFixed(0), 11)} ${pad(miniMs.toFixed(0), 15)} ${pad(mb(oursRss), 12)} ${pad(mb(miniRss), 16)}`);
      console.log(`ratio Qorvane / MiniBrowser: first paint ${(oursMs / miniMs).toFixed(2)}, peak RSS ${(oursRss / miniRss).toFixed(2)}`);
      console.log(`BENCH\tcold start → first paint, median\t${oursMs}\tbare WebKitGTK MiniBrowser\t${miniMs}\tms`);
      console.log(`BENCH\tpeak RSS of the process tree, median\t${oursRss / 1048576}\tbare WebKitGTK MiniBrowser\t${miniRss / 1048576}\tMiB`);
    } else {
      console.log(`${pad('med', 4)} ${pad(oursMs.toFixed(0), 11)} ${pad('-', 15)} ${pad(mb(oursRss), 12)} ${pad('-', 16)}`);
    }
    const idleSeconds = Number(process.env.QORVANE_BENCH_IDLE_SECONDS ?? 60);
    if (idleSeconds > 0) {
      const share = (m) => (100 * m.cpuSeconds) / m.elapsed;
      const idle = await measureIdleCpu(desktop, idleSeconds);
      console.log(
        `idle with the overlay on: ${idle.cpuSeconds.toFixed(2)} s CPU over ${idle.elapsed.toFixed(0)} s ` +
          `(${share(idle).toFixed(1)} % of one core, whole process tree)`,
      );
      const quiet = await measureIdleCpu(desktop, idleSeconds, false);
      console.log(`idle with the overlay off: ${quiet.cpuSeconds.toFixed(2)} s CPU over ${quiet.elapsed.toFixed(0)} s (${share(quiet).toFixed(1)} %)`);
      console.log(`BENCH\tidle CPU over ${idleSeconds} s, overlay on\t${share(idle)}\tthe same with the overlay off\t${share(quiet)}\t% of a core`);
    }
  } finally {
    await desktop.close();
  }
}

main().catch((e) => {
  console.error(`startup benchmark failed: ${e.message}`);
  process.exit(1);
});
