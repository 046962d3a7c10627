// The Windows self-check's test page (src/lib/self_check_report.cpp), run in
// Chromium, the engine WebView2 is built on, as the overlay's view runs it: a start
// script at the document's creation over a page with a background of its own. It
// must leave nothing but its parts, drawn with the alpha the judging of the screen
// expects: the opaque block, the half block at 50 %, the clear area and everything
// else fully transparent, and the Korean line; then it says it has drawn.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser } from './harness';

const source = (file: string) => readFileSync(new URL(`../../src/lib/${file}`, import.meta.url), 'utf8');
const script = /kTestPageScript = R"JS\(([\s\S]*?)\)JS";/.exec(source('self_check_report.cpp'))?.[1];
const header = source('self_check_report.h');

interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}
// The places and colour the judging reads, from the header's constants.
const box = (name: string): Box => {
  const found = new RegExp(`${name}\\{(\\d+), (\\d+), (\\d+), (\\d+)\\}`).exec(header);
  if (!found) throw new Error(`${name} was not found in self_check_report.h`);
  const [x, y, w, h] = found.slice(1).map(Number);
  return { x, y, w, h };
};
const colourFound = /kTestBlockColour\{(0x[0-9A-Fa-f]+), (0x[0-9A-Fa-f]+), (0x[0-9A-Fa-f]+)\}/.exec(header);
const ready = /kSelfCheckPageReadyCommand = "([a-z_]+)"/.exec(header)?.[1];
if (!script || !colourFound || !ready) throw new Error('the test page was not found in src/lib/self_check_report.*');
const colour = colourFound.slice(1).map(Number);
const parts = {
  opaque: box('kTestOpaqueBox'),
  half: box('kTestHalfBox'),
  text: box('kTestTextBox'),
  colour: colour.join(','),
  ready,
};
const clear = box('kTestClearBox');

const VIEW = { width: 560, height: 240 };

// A page as the origin may give it: its own background and content.
const PAGE = `<!doctype html><html lang="ko"><head><style>
  html, body { background: #0e1117; color: #eee; }
</style></head><body><h1>Qorvane</h1><p>페이지의 내용</p></body></html>`;

/** The viewport's pixels as RGBA, with the browser's own backdrop left out. */
async function pixels(page: Page) {
  const png = await page.screenshot({ omitBackground: true });
  const raw = execFileSync('convert', ['png:-', '-depth', '8', 'rgba:-'], { input: png, maxBuffer: 16 << 20 });
  expect(raw.length).toBe(VIEW.width * VIEW.height * 4);
  return (x: number, y: number) => Array.from(raw.subarray((y * VIEW.width + x) * 4, (y * VIEW.width + x) * 4 + 4));
}

/** Every pixel of the box's inner part (a quarter of its size left out at each edge). */
function inner(b: Box, at: (x: number, y: number) => number[]) {
  const out: number[][] = [];
  for (let y = b.y + Math.floor(b.h / 4); y < b.y + b.h - Math.floor(b.h / 4); y += 2) {
    for (let x = b.x + Math.floor(b.w / 4); x < b.x + b.w - Math.floor(b.w / 4); x += 2) out.push(at(x, y));
  }
  return out;
}

describe('the self-check test page in Chromium', () => {
  let browser: Browser;
  let page: Page;
  const calls: string[] = [];

  beforeAll(async () => {
    browser = await launchBrowser();
    page = await browser.newPage({ viewport: VIEW, deviceScaleFactor: 1 });
    await page.exposeFunction('__callOfTheTestPage', (name: string) => calls.push(name));
    // The program's IPC object, then the test page, both before the page's own scripts.
    await page.addInitScript(() => {
      const record = (window as unknown as { __callOfTheTestPage: (name: string) => Promise<void> }).__callOfTheTestPage;
      (window as unknown as { __QORVANE_IPC__: unknown }).__QORVANE_IPC__ = {
        call: (name: string) => record(name).then(() => null),
      };
    });
    await page.addInitScript(script.replace('__TEST_PAGE_PARTS__', JSON.stringify(parts)));
    await page.route('https://app.qorvane.example/**', (route) =>
      route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: PAGE }),
    );
    await page.goto('https://app.qorvane.example/self-check-test-page');
  });

  afterAll(async () => {
    await browser?.close();
  });

  it('says once that it has drawn', async () => {
    await expect.poll(() => calls, { timeout: 10_000 }).toEqual([ready]);
  });

  it('draws its blocks with the alpha the judging expects and leaves the rest transparent', async () => {
    const at = await pixels(page);
    const [r, g, b] = colour;
    for (const p of inner(parts.opaque, at)) expect(p).toEqual([r, g, b, 255]);
    // Half the colour, its own alpha 0.5 (127 or 128 after the engine's rounding).
    for (const p of inner(parts.half, at)) {
      expect(p[3]).toBeGreaterThanOrEqual(127);
      expect(p[3]).toBeLessThanOrEqual(128);
      p.slice(0, 3).forEach((c, i) => expect(Math.abs(c - colour[i])).toBeLessThanOrEqual(2));
    }
    for (const p of inner(clear, at)) expect(p[3]).toBe(0);
    // The page's own background and content are gone: the corners and the space
    // between the parts show what is beneath.
    for (const [x, y] of [
      [2, 2],
      [VIEW.width - 3, VIEW.height - 3],
      [parts.opaque.x + parts.opaque.w + 10, parts.opaque.y + 10],
      [10, parts.text.y + parts.text.h + 20],
    ]) {
      expect(at(x, y)[3], `alpha at ${x},${y}`).toBe(0);
    }
  });

  it('writes its Korean line in white on nothing', async () => {
    const at = await pixels(page);
    let inked = 0;
    for (let y = parts.text.y; y < parts.text.y + parts.text.h; y++) {
      for (let x = parts.text.x; x < parts.text.x + parts.text.w; x++) {
        const [pr, pg, pb, pa] = at(x, y);
        if (pa > 200) {
          inked++;
          expect(Math.min(pr, pg, pb), `the ink at ${x},${y}`).toBeGreaterThan(200);
        }
      }
    }
    expect(inked).toBeGreaterThan(200); // a line of glyphs, not a stray dot
    const text = await page.evaluate(() => document.body.textContent);
    expect(text).toBe('Qorvane 오버레이 점검: 한글이 보이면 통과');
  });
});
