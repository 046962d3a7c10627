// Measures, on a private X server with a window manager and session bus:
//  - cold start to first paint: from just before the process is started to two
//    animation frames after the page's load, read from the same monotonic clock;
//    our program reports it through its test seam (testable build), MiniBrowser
//    through a beacon the page server adds to the same page; for our program
//    also when each step of the way was reached (process, GTK, web context, …);
//  - peak RSS of the whole process tree (UI, web and network processes), sampled
//    every 50 ms from the start until one second after the first paint;
//  - RSS, PSS and USS of the whole process tree (from smaps_rollup) and its CPU
//    time over 60 s of idling, in one run: the main window open; hidden in the
//    tray (two spans, one after the other); shown again with 60 characters
//    stored and the overlay on; and MiniBrowser on the same page served over
//    HTTP (QORVANE_BENCH_IDLE_SECONDS changes the idle span; 0 skips this part).
// Every run starts with fresh HOME/XDG directories (no cache, no stored data).
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import '../../scripts/ts-register.mjs';

const { Desktop, TESTABLE_BINARY, sleep } = await import('../../e2e/desktop/harness.ts');
const { serveWeb } = await import('../../e2e/support/static-server.ts');
const { CLOCK_TICKS_PER_SECOND, processTree, treeRssKiB } = await import('../../e2e/support/process-tree.ts');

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

/** RSS, PSS and USS (private clean + dirty) of the tree below `pid`, in bytes, from smaps_rollup. */
function treeMemory(pid) {
  const total = { rss: 0, pss: 0, uss: 0 };
  for (const p of processTree(pid)) {
    try {
      const text = readFileSync(`/proc/${p.pid}/smaps_rollup`, 'utf8');
      const kb = (name) => Number(text.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0) * 1024;
      total.rss += kb('Rss');
      total.pss += kb('Pss');
      total.uss += kb('Private_Clean') + kb('Private_Dirty');
    } catch {
      // the process ended while it was read: it adds nothing
    }
  }
  return total;
}

/** Idle CPU of the tree over `seconds`, in % of one core, and each process's share. */
async function idleCpu(pid, seconds) {
  const ticks = () => new Map(processTree(pid).map((p) => [`${p.name}[${p.pid}]`, p.cpuTicks]));
  const before = ticks();
  const t0 = Date.now();
  await sleep(seconds * 1000);
  const after = ticks();
  const share = (t) => (100 * t) / CLOCK_TICKS_PER_SECOND / ((Date.now() - t0) / 1000);
  const used = [...after].map(([name, t]) => [name, t - (before.get(name) ?? 0)]);
  return { share: share(used.reduce((sum, [, t]) => sum + t, 0)), parts: used.map(([name, t]) => `${name} ${share(t).toFixed(3)}`) };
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
    const sinceStart = (us) => Number(BigInt(us) * 1000n - t0) / 1e6;
    const steps = Object.fromEntries((await program.request('startup')).map((s) => [s.step, sinceStart(s.at)]));
    await sleep(1000);
    const peak = memory.stop();
    return { ms: sinceStart(paintedUs), peak, steps };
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

// ---- memory and idle CPU ------------------------------------------------------------------
// 60 characters of three brackets, each with its bracket's raids and the common
// tasks, some of them done: what a large account stores.
function sixtyCharacters() {
  const raids = [
    ['1700', ['지평 1단', '4막 노말', '3막 하드']],
    ['1680', ['3막 노말', '2막 노말', '1막 하드']],
    ['1640', ['서막 하드', '베히모스', '카멘 하드']],
  ];
  const characters = [];
  const progress = {};
  for (let i = 0; i < 60; i++) {
    const [level, names] = raids[i % 3];
    const id = `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`;
    const enabled = ['chaos', 'guardian', 'milestone', 'abyss-dungeon', ...names.map((r) => `raid:${r}`)];
    characters.push({
      id,
      name: `캐릭${i + 1}`,
      server: '',
      cls: '',
      itemLevel: level,
      enabled,
      earnsGold: i < 6,
      visible: true,
      collapsed: false,
      order: i,
    });
    progress[id] = i % 2 ? { chaos: 1 } : {};
  }
  return JSON.stringify({ characters, progress, settings: { overlayEnabled: false } });
}

/** From hiding the main window to the first idle span in the tray. */
const HIDDEN_SETTLE_MS = 15_000;

/**
 * Our program in one run: memory with the main window open, hidden in the tray
 * (with the idle CPU there, overlay off), then shown with 60 characters and the
 * overlay on (with the idle CPU there).
 */
async function measureFootprint(desktop, seconds) {
  const program = await desktop.launch({ env: freshHome(desktop.root, 'footprint') });
  const pid = program.process.pid;
  try {
    await program.waitPainted(120_000);
    const out = {};
    await sleep(3000);
    out.open = treeMemory(pid);
    await program.requestClose(); // closes to the tray
    await sleep(3000);
    out.hidden = treeMemory(pid);
    // Two spans in the tray, one after the other. The first still holds what the
    // engine does once a page is hidden (a collection, and its checks that the
    // hidden page's process answers, which grow rarer: about 20 and 60 s after);
    // the second is the window sitting in the tray, as it does for hours.
    await sleep(HIDDEN_SETTLE_MS);
    out.hiddenCpu = await idleCpu(pid, seconds);
    out.hiddenLaterCpu = await idleCpu(pid, seconds);
    out.hiddenAfter = treeMemory(pid);
    await program.tray('menu-open');
    const seed = `localStorage.setItem('qet-homework-v1', ${JSON.stringify(sixtyCharacters())}); location.reload();`;
    await Promise.race([program.eval(seed).catch(() => null), sleep(3000)]);
    await sleep(8000); // the reloaded page settles and the old one is collected
    out.mainSixty = treeMemory(pid);
    await program.eval('return await window.desktop.setOverlayEnabled(true);');
    await sleep(8000); // the overlay page loads and settles
    out.overlay = treeMemory(pid);
    out.overlayCpu = await idleCpu(pid, seconds);
    return out;
  } finally {
    await program.tray('menu-quit').catch(() => null);
    await program.process.waitExit(10_000).catch(() => null);
    await program.stop();
  }
}

/** MiniBrowser on the same page over HTTP: memory after it settles, then its idle CPU. */
async function measureMiniFootprint(desktop, seconds) {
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
  const browser = await desktop.spawnTool(MINIBROWSER, [server.url], { env: freshHome(desktop.root, 'mini-footprint') });
  try {
    const deadline = Date.now() + 120_000;
    while (painted === undefined && Date.now() < deadline) await sleep(50);
    await sleep(3000);
    const memory = treeMemory(browser.pid);
    const cpu = await idleCpu(browser.pid, seconds);
    return { memory, cpu };
  } finally {
    await browser.kill();
    await server.close();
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
    console.log(
      `${pad('run', 4)} ${pad('Qorvane ms', 11)} ${pad('MiniBrowser ms', 15)} ${pad('Qorvane MiB', 12)} ${pad('MiniBrowser MiB', 16)}`,
    );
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
      console.log(
        `${pad('med', 4)} ${pad(oursMs.toFixed(0), 11)} ${pad(miniMs.toFixed(0), 15)} ${pad(mb(oursRss), 12)} ${pad(mb(miniRss), 16)}`,
      );
      console.log(`ratio Qorvane / MiniBrowser: first paint ${(oursMs / miniMs).toFixed(2)}, peak RSS ${(oursRss / miniRss).toFixed(2)}`);
      console.log(`BENCH\tcold start → first paint, median\t${oursMs}\tbare WebKitGTK MiniBrowser\t${miniMs}\tms`);
      console.log(
        `BENCH\tpeak RSS of the process tree, median\t${oursRss / 1048576}\tbare WebKitGTK MiniBrowser\t${miniRss / 1048576}\tMiB`,
      );
    } else {
      console.log(`${pad('med', 4)} ${pad(oursMs.toFixed(0), 11)} ${pad('-', 15)} ${pad(mb(oursRss), 12)} ${pad('-', 16)}`);
    }
    console.log('\nwhen each step of our start-up was reached, ms after the process was started (median)');
    for (const step of Object.keys(ours[0].steps)) {
      const at = ours.map((r) => r.steps[step]).filter((v) => v !== undefined);
      console.log(`${pad(step, 16)} ${pad(median(at).toFixed(0), 6)}`);
    }
    const idleSeconds = Number(process.env.QORVANE_BENCH_IDLE_SECONDS ?? 60);
    if (idleSeconds > 0) {
      const f = await measureFootprint(desktop, idleSeconds);
      const m = existsSync(MINIBROWSER) ? await measureMiniFootprint(desktop, idleSeconds) : null;
      console.log(`\nmemory of the process tree (MiB) and idle CPU over ${idleSeconds} s (% of one core), one run`);
      console.log(`${pad('state', 40)} ${pad('RSS', 6)} ${pad('PSS', 6)} ${pad('USS', 6)} ${pad('idle CPU', 9)}`);
      const row = (name, mem, cpu) =>
        console.log(
          `${pad(name, 40)} ${pad(mb(mem.rss), 6)} ${pad(mb(mem.pss), 6)} ${pad(mb(mem.uss), 6)} ` +
            (cpu ? `${pad(cpu.share.toFixed(3), 9)}  (${cpu.parts.join(', ')})` : ''),
        );
      row('main window open', f.open);
      const first = `${HIDDEN_SETTLE_MS / 1000}–${HIDDEN_SETTLE_MS / 1000 + idleSeconds} s`;
      const later = `${HIDDEN_SETTLE_MS / 1000 + idleSeconds}–${HIDDEN_SETTLE_MS / 1000 + 2 * idleSeconds} s`;
      row('hidden in the tray', f.hidden);
      row(`hidden, ${first} after hiding`, f.hiddenAfter, f.hiddenCpu);
      row(`hidden, ${later} after hiding`, f.hiddenAfter, f.hiddenLaterCpu);
      row('main window, 60 characters', f.mainSixty);
      row('+ overlay on', f.overlay, f.overlayCpu);
      if (m) row('MiniBrowser, same page', m.memory, m.cpu);
      const MiB = 1048576;
      if (m) {
        console.log(
          `BENCH\tPSS of the tree, main window open\t${f.open.pss / MiB}\tMiniBrowser on the same page\t${m.memory.pss / MiB}\tMiB`,
        );
        console.log(
          `BENCH\tUSS of the tree, main window open\t${f.open.uss / MiB}\tMiniBrowser on the same page\t${m.memory.uss / MiB}\tMiB`,
        );
        console.log(
          `BENCH\tPSS of the tree, hidden in the tray\t${f.hiddenAfter.pss / MiB}\tMiniBrowser on the same page\t${m.memory.pss / MiB}\tMiB`,
        );
      }
      console.log(
        `BENCH\tPSS the overlay adds, 60 chars\t${(f.overlay.pss - f.mainSixty.pss) / MiB}\tthe main window with 60 chars\t${f.mainSixty.pss / MiB}\tMiB`,
      );
      if (m) {
        console.log(
          `BENCH\tidle CPU, hidden in the tray, ${first} after hiding\t${f.hiddenCpu.share}\tMiniBrowser idle on the same page\t${m.cpu.share}\t% of a core`,
        );
        console.log(
          `BENCH\tidle CPU, hidden in the tray, ${later} after hiding\t${f.hiddenLaterCpu.share}\tMiniBrowser idle on the same page\t${m.cpu.share}\t% of a core`,
        );
        console.log(
          `BENCH\tidle CPU, overlay on, 60 chars\t${f.overlayCpu.share}\tMiniBrowser idle on the same page\t${m.cpu.share}\t% of a core`,
        );
      }
    }
  } finally {
    await desktop.close();
  }
}

main().catch((e) => {
  console.error(`startup benchmark failed: ${e.message}`);
  process.exit(1);
});
