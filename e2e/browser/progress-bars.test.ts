import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { documentOf, KEY } from '../support/documents';
import { openSession, type Session } from './harness';

// The progress bars in Chromium: each fill must look like a rounded box as wide
// as its share of the bar with its gradient spread over that width, and a change
// must move it in the bar's own time, as a transform the compositor can run.

const doc = documentOf({ characters: [{ id: 'c1', name: '캐릭1', enabled: ['chaos', 'guardian', 'abyss-dungeon'] }] });

/** RGBA pixels of a PNG, decoded by the browser on a blank page. */
async function pixels(blank: Page, png: Buffer) {
  return blank.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext('2d')!;
    g.drawImage(bitmap, 0, 0);
    return { width: bitmap.width, data: Array.from(g.getImageData(0, 0, bitmap.width, bitmap.height).data) };
  }, png.toString('base64'));
}

describe('progress bars in the browser', () => {
  let s: Session;
  let blank: Page;

  beforeAll(async () => {
    s = await openSession();
    await s.page.addInitScript(([k, t]) => localStorage.setItem(k, t), [KEY, JSON.stringify(doc)] as const);
    await s.page.goto(s.server.url);
    await s.page.waitForSelector('.char-card');
    blank = await s.context.newPage();
  });
  afterAll(async () => {
    await s.close();
  });

  const bars = [
    { bar: 'cc-bar', gradient: 'linear-gradient(90deg, var(--green-2), var(--green))' },
    { bar: 'pg-bar', gradient: 'linear-gradient(90deg, var(--gold-2), var(--gold))' },
    { bar: 'pg-bar daily', gradient: 'linear-gradient(90deg, #3a7bd5, #5fc8ff)' },
  ];
  const fills = [0, 0.01, 0.03, 0.2, 0.5, 0.87, 1];

  it.each(bars)('draws the $bar fill as a rounded box as wide as its share', async ({ bar, gradient }) => {
    // Two bars of the same width, one above the other at whole pixels and held
    // still: the real one, and one drawn the plain way (a box as wide as the
    // share with rounded ends and the gradient over its width).
    await s.page.evaluate(
      ([bar, gradient]) => {
        document.getElementById('bar-check')?.remove();
        const host = document.createElement('div');
        host.id = 'bar-check';
        host.style.cssText = 'position:fixed;left:20px;top:20px;width:300px;z-index:99;background:#000;padding:4px';
        host.innerHTML =
          `<style>#bar-check .bar-fill::before,#bar-check .bar-fill::after{transition:none}</style>` +
          `<div class="${bar}" id="real" style="margin-bottom:6px"><div class="bar-fill"></div></div>` +
          `<div class="${bar}" id="plain"><div style="height:100%;border-radius:999px;background-image:${gradient}"></div></div>`;
        document.body.append(host);
      },
      [bar, gradient] as const,
    );
    for (const f of fills) {
      await s.page.evaluate((f) => {
        (document.querySelector('#real .bar-fill') as HTMLElement).style.setProperty('--fill', String(f));
        (document.querySelector('#plain > div') as HTMLElement).style.width = `${f * 100}%`;
      }, f);
      const [real, plain] = await Promise.all(
        ['#real', '#plain'].map(async (sel) => pixels(blank, await s.page.locator(sel).screenshot())),
      );
      expect(real.width).toBe(plain.width);
      // Between the round ends the pictures agree; in the ends only the
      // anti-aliasing may differ (a missing or misplaced end is off by about 200).
      const height = real.data.length / 4 / real.width;
      const end = f * real.width;
      const inEnds = (x: number) => x <= height / 2 + 1 || x >= end - height / 2 - 1;
      const off = { body: 0, ends: 0 };
      for (let i = 0; i < real.data.length; i += 4) {
        const d = Math.max(...[0, 1, 2].map((c) => Math.abs(real.data[i + c] - plain.data[i + c])));
        const region = inEnds((i / 4) % real.width) ? 'ends' : 'body';
        off[region] = Math.max(off[region], d);
      }
      expect(off.body, `fill ${f}`).toBeLessThanOrEqual(8);
      // A fill narrower than the bar is high is a sliver whose shape may differ.
      if (end >= height) expect(off.ends, `fill ${f}`).toBeLessThan(128);
    }
  });

  it('moves a card fill in 0.25 s and an overall fill in 0.3 s, as transforms', async () => {
    await s.page.evaluate(() => document.getElementById('bar-check')?.remove());
    // Held still, so that the first click's motion is still there after the second.
    const cdp = await s.context.newCDPSession(s.page);
    await cdp.send('Animation.enable');
    await cdp.send('Animation.setPlaybackRate', { playbackRate: 0 });
    await s.page.click('.char-card [data-task-id="abyss-dungeon"]'); // the card and the overall bar
    await s.page.click('.char-card [data-task-id="chaos"]'); // the card and the daily bar
    const running = await s.page.evaluate(() =>
      document
        .getAnimations()
        .map((a) => a as CSSTransition)
        .filter((a) => (a.effect as KeyframeEffect).target?.closest('.bar-fill'))
        .map((a) => {
          const effect = a.effect as KeyframeEffect;
          return `${effect.target!.parentElement!.className} ${effect.pseudoElement} ${a.transitionProperty} ${effect.getTiming().duration}`;
        })
        .sort(),
    );
    expect(running).toEqual([
      'cc-bar ::after transform 250',
      'cc-bar ::before transform 250',
      'pg-bar ::after transform 300',
      'pg-bar ::before transform 300',
      'pg-bar daily ::after transform 300',
      'pg-bar daily ::before transform 300',
    ]);
  });
});
