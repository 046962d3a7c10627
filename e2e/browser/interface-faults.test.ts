import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { documentOf } from '../support/documents';
import { openSession, openWithDocument, storedDocument, type Session } from './harness';
import { fakeTwoMonitorShell } from '../support/fake-shell';

// Faults of the drawn interface that only a real browser shows: text selections
// dragged out of a dialog, the tick's face, the chosen swatch's mark, the dark text of
// a small primary button, the overlay page's first frame and the monitor chooser.

const DOC = documentOf({
  characters: [{ id: 'a', name: '버서커' }],
  progress: { a: { chaos: 1 } },
  shop: { 'estate-box': true },
  settings: { overlay: { display: 5 } },
});

/** The main page loaded afresh on DOC: each test starts there. */
const start = (s: Session) => openWithDocument(s.page, s.server.url, DOC, '.char-card');

/** The faces Chromium drew the text of the first element matching `selector` with. */
async function facesOf(page: Page, selector: string): Promise<string[]> {
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const { root } = await cdp.send('DOM.getDocument');
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    return fonts.map((f) => f.familyName);
  } finally {
    await cdp.detach();
  }
}

describe('interface faults in the browser', () => {
  let s: Session;
  let tmp: string;
  beforeAll(async () => {
    tmp = mkdtempSync(join(tmpdir(), 'qorvane-faults-'));
    s = await openSession();
    await fakeTwoMonitorShell(s.context);
  });
  afterAll(async () => {
    await s?.close();
    rmSync(tmp, { recursive: true, force: true });
  });

  it('a text selection dragged from a dialog onto its backdrop keeps the dialog; a click on the backdrop closes it', async () => {
    const { page } = s;
    await start(s);
    await page.getByRole('button', { name: '+ 캐릭터 추가' }).click();
    const hint = await page.locator('.add-chars .hint').boundingBox();
    await page.mouse.move(hint!.x + 4, hint!.y + 6);
    await page.mouse.down();
    await page.mouse.move(hint!.x + 200, hint!.y + 6, { steps: 5 });
    await page.mouse.move(6, 6, { steps: 5 });
    await page.mouse.up();
    expect(await page.evaluate(() => String(getSelection()).length)).toBeGreaterThan(0);
    expect(await page.locator('.add-chars').count()).toBe(1);
    // Pressed on the backdrop and released in the box: no click on the backdrop either.
    await page.mouse.move(6, 6);
    await page.mouse.down();
    await page.mouse.move(hint!.x + 4, hint!.y + 6, { steps: 5 });
    await page.mouse.up();
    expect(await page.locator('.add-chars').count()).toBe(1);
    await page.mouse.click(6, 6);
    expect(await page.locator('.add-chars').count()).toBe(0);
  });

  it.each([
    { where: 'a done task on a card', selector: '.cc-task.done .cc-check', open: async () => {} },
    {
      where: 'a ticked exchange entry',
      selector: '.shop-item.done .check',
      open: (p: Page) => p.getByRole('tab', { name: '💰 주간 교환' }).click(),
    },
    {
      where: 'a shown card chip of the arrange panel',
      selector: '.shop-visibility .chip.on .tick',
      open: async (p: Page) => {
        await p.getByRole('tab', { name: '💰 주간 교환' }).click();
        await p.getByRole('button', { name: '🗂 카드 정렬·노출' }).click();
      },
    },
  ])('draws the tick of $where in a text face, not as a colour emoji', async ({ selector, open }) => {
    const { page } = s;
    await start(s);
    await open(page);
    // A machine whose interface faces lack the tick and fall back on the emoji face.
    await page.evaluate(() => document.documentElement.style.setProperty('--font', "'Noto Sans CJK KR', 'Noto Color Emoji', sans-serif"));
    try {
      expect(await page.locator(selector).first().textContent()).toBe('✔');
      const faces = await facesOf(page, selector);
      expect(faces).not.toContain('Noto Color Emoji');
      expect(faces).toContain('DejaVu Sans');
    } finally {
      await page.evaluate(() => document.documentElement.style.removeProperty('--font'));
    }
  });

  it('draws a small primary button in the dark primary text on its gold', async () => {
    const { page } = s;
    await start(s);
    await page.getByRole('tab', { name: '💰 주간 교환' }).click();
    await page.getByRole('button', { name: '✎ 항목 편집' }).first().click();
    const colours = await page.evaluate(() => {
      for (const a of document.getAnimations()) a.finish();
      const colour = (el: Element | null) => (el ? getComputedStyle(el).color : 'missing');
      return {
        tinyPrimary: colour(document.querySelector('.shop-edit-toggle.primary')),
        add: colour(document.querySelector('.shop-add .btn.primary')),
      };
    });
    expect(colours.tinyPrimary).toBe('rgb(26, 18, 6)');
    expect(colours.add).toBe('rgb(26, 18, 6)');
  });

  it('marks every chosen swatch visibly, the one in the mark colour too', async () => {
    const { page } = s;
    await start(s);
    await page.getByRole('button', { name: '설정' }).click();
    await page.getByRole('button', { name: '오버레이 설정' }).click();
    const swatches = page.locator('.ov-settings .setting-row', { hasText: '글자' }).first().locator('.swatch');
    expect(await swatches.count()).toBe(7);
    const row = (await page.locator('.ov-settings .color-row').first().boundingBox())!;
    const boxes = await swatches.evaluateAll((els) =>
      els.map((e) => {
        const r = e.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      }),
    );
    // One picture of the row with each swatch chosen in turn.
    const shots: string[] = [];
    for (let i = 0; i < 7; i++) {
      await swatches.nth(i).click();
      await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
      const file = join(tmp, `swatches-${i}.png`);
      await page.screenshot({ path: file, clip: { x: row.x - 4, y: row.y - 4, width: row.width + 8, height: row.height + 8 } });
      shots.push(file);
    }
    /** The pixels around swatch `i` in picture `shot`. */
    const around = (shot: number, i: number) => {
      const b = boxes[i];
      const geometry = `${Math.round(b.width + 6)}x${Math.round(b.height + 6)}+${Math.round(b.x - row.x + 1)}+${Math.round(b.y - row.y + 1)}`;
      return execFileSync('convert', [shots[shot], '-crop', geometry, 'rgba:-']);
    };
    /** Pixels that clearly differ between two pictures of one spot (edge smoothing aside). */
    const changed = (a: Buffer, b: Buffer) => {
      let n = 0;
      for (let p = 0; p < a.length; p += 4) {
        if (Math.max(...[0, 1, 2].map((c) => Math.abs(a[p + c] - b[p + c]))) > 48) n++;
      }
      return n;
    };
    // Each swatch chosen in its own picture and not in the next one: the mark is a ring
    // of changed pixels around it (its edge is 18 × 4 = 72 pixels long).
    const counts = Array.from({ length: 7 }, (_, i) => changed(around(i, i), around((i + 1) % 7, i)));
    expect(counts.map((n) => n >= 60)).toEqual(Array(7).fill(true));
  });

  it('shows no monitor for a stored one that is not listed, and lets the first be chosen', async () => {
    const { page } = s;
    await start(s);
    await page.getByRole('button', { name: '설정' }).click();
    await page.getByRole('button', { name: '오버레이 설정' }).click();
    const chooser = page.locator('.ov-settings select[aria-label="모니터"]');
    await chooser.waitFor();
    expect(await chooser.evaluate((el: HTMLSelectElement) => [el.selectedIndex, el.value])).toEqual([-1, '']);
    await chooser.selectOption('0');
    expect((await storedDocument<{ settings: { overlay: { display: number } } }>(page))?.settings.overlay.display).toBe(0);
    const calls = await page.evaluate(() => (window as unknown as { __calls: unknown[] }).__calls);
    expect(calls).toContainEqual(['set_overlay_display', { index: 0 }]);
  });

  it('the overlay page paints nothing before its script marks it', async () => {
    const page = await s.context.newPage();
    let release = () => {};
    const held = new Promise<void>((ok) => (release = ok));
    await page.route('**/assets/*.js', async (route) => {
      await held;
      await route.continue();
    });
    try {
      await page.goto(`${s.server.url}#overlay`, { waitUntil: 'commit' });
      await page.waitForFunction(() => {
        const link = document.querySelector('link[rel="stylesheet"]') as HTMLLinkElement | null;
        return document.body !== null && link?.sheet != null;
      });
      const early = await page.evaluate(() => ({
        marked: document.documentElement.className,
        html: getComputedStyle(document.documentElement).backgroundColor,
        body: getComputedStyle(document.body).backgroundColor,
        image: getComputedStyle(document.body).backgroundImage,
      }));
      expect(early).toEqual({ marked: '', html: 'rgba(0, 0, 0, 0)', body: 'rgba(0, 0, 0, 0)', image: 'none' });
      const file = join(tmp, 'first-frame.png');
      await page.screenshot({ path: file, omitBackground: true });
      const alpha = execFileSync('convert', [file, '-format', '%[fx:round(255*p{40,40}.a)]', 'info:'], { encoding: 'utf8' });
      expect(alpha).toBe('0');
      release();
      await page.waitForSelector('.ov');
      expect(await page.evaluate(() => document.documentElement.className)).toBe('overlay-page');
    } finally {
      release();
      await page.close();
    }
  });
});
