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
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { createConnection } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';

const ROOT = resolve(new URL('../..', import.meta.url).pathname);
const PROGRAM = join(ROOT, 'build/cmake/qorvane-testable');
const WEB = join(ROOT, 'build/web');
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const RUNS = Math.max(1, Number(process.argv[2] ?? 5));
const PAGE_SIZE = 4096;

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const nowNs = () => process.hrtime.bigint(); // CLOCK_MONOTONIC, as g_get_monotonic_time()

const groups = [];
function startGroup(cmd, args, env, stdio = ['ignore', 'ignore', 'ignore']) {
  const child = spawn(cmd, args, { env, detached: true, stdio });
  groups.push(child);
  return child;
}
function killGroup(child, signal = 'SIGTERM') {
  try {
    process.kill(-child.pid, signal);
  } catch {}
}
function exited(child) {
  return child.exitCode !== null || child.signalCode !== null
    ? Promise.resolve()
    : new Promise((ok) => child.once('exit', ok));
}
async function stopGroup(child) {
  killGroup(child, 'SIGTERM');
  await Promise.race([exited(child), sleep(3000)]);
  killGroup(child, 'SIGKILL');
}

function firstLine(stream) {
  return new Promise((ok, fail) => {
    let text = '';
    stream.on('data', (c) => {
      text += c;
      const nl = text.indexOf('\n');
      if (nl >= 0) ok(text.slice(0, nl).trim());
    });
    stream.on('end', () => fail(new Error('stream ended')));
  });
}

// ---- process tree memory -------------------------------------------------------
function children() {
  const byParent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!byParent.has(ppid)) byParent.set(ppid, []);
      byParent.get(ppid).push(Number(name));
    } catch {}
  }
  return byParent;
}
function treeRssBytes(pid) {
  const byParent = children();
  let total = 0;
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop();
    try {
      const statm = readFileSync(`/proc/${p}/statm`, 'utf8').split(' ');
      total += Number(statm[1]) * PAGE_SIZE;
    } catch {}
    stack.push(...(byParent.get(p) ?? []));
  }
  return total;
}
function sampler(pid) {
  let peak = 0;
  const timer = setInterval(() => (peak = Math.max(peak, treeRssBytes(pid))), 50);
  return { stop: () => (clearInterval(timer), (peak = Math.max(peak, treeRssBytes(pid))), peak) };
}

// ---- the private desktop -----------------------------------------------------------
async function startDesktop(root) {
  const base = { PATH: process.env.PATH, LANG: 'C.UTF-8', NO_AT_BRIDGE: '1', XDG_RUNTIME_DIR: join(root, 'run') };
  mkdirSync(join(root, 'run'), { recursive: true, mode: 0o700 });
  const xvfb = startGroup('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-noreset'], base, [
    'ignore',
    'ignore',
    'ignore',
    'pipe',
  ]);
  const display = `:${await firstLine(xvfb.stdio[3])}`;
  const conf = join(root, 'bus.conf');
  writeFileSync(
    conf,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=${join(root, 'run')}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>`,
  );
  const bus = startGroup('dbus-daemon', [`--config-file=${conf}`, '--nofork', '--print-address=1'], base, ['ignore', 'pipe', 'ignore']);
  const address = await firstLine(bus.stdout);
  const env = { ...base, DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: address };
  startGroup('openbox', ['--sm-disable'], env);
  await sleep(1000);
  return env;
}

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
function seamRequest(path, request) {
  return new Promise((ok, fail) => {
    const socket = createConnection(path);
    let text = '';
    socket.on('error', fail);
    socket.on('connect', () => socket.write(JSON.stringify(request) + '\n'));
    socket.on('data', (c) => {
      text += c;
      const nl = text.indexOf('\n');
      if (nl < 0) return;
      socket.end();
      const reply = JSON.parse(text.slice(0, nl));
      reply.ok ? ok(reply.value) : fail(new Error(reply.error));
    });
  });
}

async function measureOurs(env, root, run) {
  const socket = join(root, `seam-${run}.sock`);
  const t0 = nowNs();
  const child = startGroup(PROGRAM, [], { ...env, ...freshHome(root, `ours-${run}`), QORVANE_TEST_SOCKET: socket });
  const memory = sampler(child.pid);
  const deadline = Date.now() + 120_000;
  let paintedUs;
  while (Date.now() < deadline) {
    const painted = existsSync(socket) ? await seamRequest(socket, { id: 1, op: 'painted' }).catch(() => null) : null;
    if (painted?.painted) {
      paintedUs = painted.at;
      break;
    }
    await sleep(20);
  }
  if (paintedUs === undefined) throw new Error('our program did not paint');
  await sleep(1000);
  const peak = memory.stop();
  await seamRequest(socket, { id: 2, op: 'tray', action: 'menu-quit' }).catch(() => null);
  await Promise.race([exited(child), sleep(10_000)]);
  await stopGroup(child);
  return { ms: Number(BigInt(paintedUs) * 1000n - t0) / 1e6, peak };
}

// ---- MiniBrowser on the same page ---------------------------------------------------------
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css', '.svg': 'image/svg+xml' };
const BEACON =
  "<script>addEventListener('load',()=>requestAnimationFrame(()=>requestAnimationFrame(()=>fetch('/__painted',{method:'POST'}))));</script>";

async function servePage(onPainted) {
  const server = createServer((req, res) => {
    const path = (req.url ?? '/').split('?')[0];
    if (path === '/__painted') {
      onPainted(nowNs());
      res.writeHead(204).end();
      return;
    }
    const file = join(WEB, normalize(path === '/' ? '/index.html' : decodeURIComponent(path)).replace(/^(\.\.[/\\])+/, ''));
    try {
      let body = readFileSync(file);
      if (file.endsWith('index.html')) body = Buffer.from(body.toString().replace('</body>', `${BEACON}</body>`));
      res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return server;
}

async function measureMini(env, root, run) {
  let painted;
  const server = await servePage((t) => (painted ??= t));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const t0 = nowNs();
  const child = startGroup(MINIBROWSER, [url], { ...env, ...freshHome(root, `mini-${run}`) });
  const memory = sampler(child.pid);
  const deadline = Date.now() + 120_000;
  while (painted === undefined && Date.now() < deadline) await sleep(20);
  if (painted === undefined) throw new Error('MiniBrowser did not paint');
  await sleep(1000);
  const peak = memory.stop();
  await stopGroup(child);
  await new Promise((ok) => server.close(ok));
  return { ms: Number(painted - t0) / 1e6, peak };
}

// ---- idle CPU with the overlay on ------------------------------------------------------------
const CLOCK_TICKS = 100; // USER_HZ on Linux
function treeCpuTicks(pid) {
  const byParent = children();
  let total = 0;
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop();
    try {
      const stat = readFileSync(`/proc/${p}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += Number(fields[11]) + Number(fields[12]); // utime + stime
    } catch {}
    stack.push(...(byParent.get(p) ?? []));
  }
  return total;
}

async function measureIdleCpu(env, root, seconds, overlay = true) {
  const socket = join(root, `seam-idle-${overlay ? 'on' : 'off'}.sock`);
  const child = startGroup(PROGRAM, [], { ...env, ...freshHome(root, `idle-${overlay ? 'on' : 'off'}`), QORVANE_TEST_SOCKET: socket });
  const deadline = Date.now() + 120_000;
  while (Date.now() < deadline) {
    const painted = existsSync(socket) ? await seamRequest(socket, { id: 1, op: 'painted' }).catch(() => null) : null;
    if (painted?.painted) break;
    await sleep(50);
  }
  if (overlay) {
    await seamRequest(socket, { id: 2, op: 'eval', window: 'main', script: 'return await window.desktop.setOverlayEnabled(true);' });
  }
  await sleep(3000); // let the overlay page load and settle
  const before = treeCpuTicks(child.pid);
  const t0 = Date.now();
  await sleep(seconds * 1000);
  const ticks = treeCpuTicks(child.pid) - before;
  const elapsed = (Date.now() - t0) / 1000;
  await seamRequest(socket, { id: 3, op: 'tray', action: 'menu-quit' }).catch(() => null);
  await Promise.race([exited(child), sleep(10_000)]);
  await stopGroup(child);
  return { cpuSeconds: ticks / CLOCK_TICKS, elapsed };
}

// ---- report ----------------------------------------------------------------------------------
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const mb = (bytes) => (bytes / (1024 * 1024)).toFixed(0);

async function main() {
  if (!existsSync(MINIBROWSER)) console.log(`(no MiniBrowser at ${MINIBROWSER}: only our program is measured)`);
  const root = mkdtempSync(join(tmpdir(), 'qorvane-bench-'));
  const cleanup = async () => {
    for (const g of groups.reverse()) await stopGroup(g);
    rmSync(root, { recursive: true, force: true });
  };
  process.on('SIGINT', () => cleanup().then(() => process.exit(130)));
  try {
    const env = await startDesktop(root);
    const ours = [];
    const mini = [];
    for (let run = 1; run <= RUNS; run++) {
      ours.push(await measureOurs(env, root, run));
      if (existsSync(MINIBROWSER)) mini.push(await measureMini(env, root, run));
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
      const idle = await measureIdleCpu(env, root, idleSeconds);
      console.log(
        `idle with the overlay on: ${idle.cpuSeconds.toFixed(2)} s CPU over ${idle.elapsed.toFixed(0)} s ` +
          `(${share(idle).toFixed(1)} % of one core, whole process tree)`,
      );
      const quiet = await measureIdleCpu(env, root, idleSeconds, false);
      console.log(`idle with the overlay off: ${quiet.cpuSeconds.toFixed(2)} s CPU over ${quiet.elapsed.toFixed(0)} s (${share(quiet).toFixed(1)} %)`);
      console.log(`BENCH\tidle CPU over ${idleSeconds} s, overlay on\t${share(idle)}\tthe same with the overlay off\t${share(quiet)}\t% of a core`);
    }
  } finally {
    await cleanup();
  }
}

main().catch((e) => {
  console.error(`startup benchmark failed: ${e.message}`);
  process.exit(1);
});
