// The overlay's periodic work in Chromium: one tick (read the stored text, parse it,
// compute the figures, redraw the panel and lay it out) for a document of 60
// characters, beside JSON.parse of the same text alone.
//
// Run after `npx vite build`:  node bench/overlay-tick/run.mjs [ticks]
//
// The page is the built interface in overlay mode, unchanged. A tick is started the
// way the view starts one on a storage change (a `storage` event on the window); the
// redraw runs in the microtask that follows, and reading the panel's box forces style
// and layout. The loop never yields to the event loop, so its wall time is the main
// thread's CPU time; Chromium's own style and layout counters show the share of
// those two phases. Painting happens later, in the next frame, and is not counted.
import '../../scripts/ts-register.mjs';

const { serveWeb } = await import('../../e2e/support/static-server.ts');
const { launchBrowser } = await import('../../e2e/browser/harness.ts');

const KEY = 'qet-homework-v1';
const TICKS = Number(process.argv[2] ?? 2000);
const WARMUP = 200;
const CHARACTERS = 60;

// Three brackets and their raids; six gold earners as the account allows.
const BRACKETS = [
  ['1700', ['지평 1단', '4막 노말', '3막 하드']],
  ['1680', ['3막 노말', '2막 노말', '1막 하드']],
  ['1640', ['서막 하드', '베히모스', '카멘 하드']],
];

function documentText(variant) {
  const characters = [];
  const progress = {};
  for (let i = 0; i < CHARACTERS; i++) {
    const [level, raids] = BRACKETS[i % BRACKETS.length];
    const id = `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`;
    characters.push({
      id,
      name: `캐릭${i + 1}`,
      server: '',
      cls: '',
      itemLevel: level,
      enabled: ['chaos', 'guardian', 'milestone', 'abyss-dungeon', ...raids.map((r) => `raid:${r}`)],
      earnsGold: i < 6,
      visible: true,
      collapsed: false,
      order: CHARACTERS - 1 - i,
    });
    const counts = {};
    if (i % 2 === 0) counts.chaos = 1;
    if (i % 3 === 0) counts['abyss-dungeon'] = 7;
    if (i % 4 === 0) counts[`raid:${raids[0]}`] = 1;
    if (i === 0 && variant === 1) counts[`raid:${raids[1]}`] = 1;
    progress[id] = counts;
  }
  return JSON.stringify({
    characters,
    progress,
    dailyContent: {},
    shop: {},
    shopSections: [],
    globalEvents: [],
    settings: { minimizeToTray: true, charsPerRow: 3, undoneOrder: 'homework', overlayEnabled: true, overlay: {} },
    dailyKey: '2025-01-15',
    weeklyKey: '2025-01-15',
  });
}

const server = await serveWeb();
const url = server.url;
const browser = await launchBrowser();

try {
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  const texts = [documentText(0), documentText(1)];
  await page.goto(`${url}#overlay`);
  await page.evaluate(([k, t]) => localStorage.setItem(k, t), [KEY, texts[0]]);
  await page.reload();
  await page.waitForSelector('.ov-gold');
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metrics = async () => {
    const { metrics: list } = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(list.map((m) => [m.name, m.value]));
  };

  // Runs `n` iterations of one kind in the page and returns the wall time in ms.
  const runInPage = (kind, n) =>
    page.evaluate(
      async ([kind, n, key, texts]) => {
        const panel = () => document.querySelector('.ov');
        const tick = async () => {
          window.dispatchEvent(new StorageEvent('storage', { key }));
          await null; // the redraw runs in the microtask queued by the event
          panel().getBoundingClientRect();
        };
        let sink = 0;
        const t0 = performance.now();
        if (kind === 'parse') {
          for (let i = 0; i < n; i++) sink += JSON.parse(texts[0]).characters.length;
        } else if (kind === 'read') {
          for (let i = 0; i < n; i++) sink += localStorage.getItem(key).length;
        } else if (kind === 'tick') {
          for (let i = 0; i < n; i++) await tick();
        } else if (kind === 'write') {
          for (let i = 0; i < n; i++) localStorage.setItem(key, texts[i % 2]);
        } else if (kind === 'tick-changed') {
          for (let i = 0; i < n; i++) {
            localStorage.setItem(key, texts[i % 2]);
            await tick();
          }
        }
        const ms = performance.now() - t0;
        localStorage.setItem(key, texts[0]);
        return { ms, sink };
      },
      [kind, n, KEY, texts],
    );

  const measure = async (kind) => {
    await runInPage(kind, WARMUP);
    const before = await metrics();
    const { ms } = await runInPage(kind, TICKS);
    const after = await metrics();
    const per = (name) => ((after[name] - before[name]) * 1e6) / TICKS; // seconds → µs per iteration
    return { wall: (ms * 1000) / TICKS, style: per('RecalcStyleDuration'), layout: per('LayoutDuration') };
  };

  const parse = await measure('parse');
  const read = await measure('read');
  const tick = await measure('tick');
  const write = await measure('write');
  const changed = await measure('tick-changed');

  // The panel must show the document: the last changed tick left text 1 stored.
  await page.evaluate(() => window.dispatchEvent(new StorageEvent('storage', { key: 'qet-homework-v1' })));
  const shown = await page.evaluate(() => ({
    gold: document.querySelector('.ov-gold .ov-value')?.textContent,
    daily: document.querySelector('.ov-daily .ov-value')?.textContent,
    raids: document.querySelectorAll('.ov-raid').length,
  }));

  const f = (x) => x.toFixed(1).padStart(8);
  console.log(`document: ${CHARACTERS} characters, ${texts[0].length} characters of JSON; ${TICKS} iterations after ${WARMUP} warm-up`);
  console.log(`panel shows: ${shown.gold}, ${shown.daily}, ${shown.raids} ranked raids`);
  console.log('per iteration, µs             CPU    of it: style   layout');
  const line = (name, m) => console.log(`${name.padEnd(28)}${f(m.wall)}        ${f(m.style)} ${f(m.layout)}`);
  line('JSON.parse alone', parse);
  line('localStorage read alone', read);
  line('overlay tick, same text', tick);
  line('localStorage write alone', write);
  line('write + tick, text changed', changed);
  console.log(`BENCH\toverlay tick, 60 chars, unchanged text\t${tick.wall}\tJSON.parse of the same text\t${parse.wall}\tµs`);
  console.log(`BENCH\toverlay tick, 60 chars, changed text\t${changed.wall - write.wall}\tJSON.parse of the same text\t${parse.wall}\tµs`);
  console.log(
    `tick ÷ parse: ${(tick.wall / parse.wall).toFixed(1)}×; changed tick less the write: ${(changed.wall - write.wall).toFixed(1)} µs`,
  );
} finally {
  await browser.close();
  await server.close();
}
