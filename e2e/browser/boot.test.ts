import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { failOnUncaughtPageErrors, openSession, type Session } from './harness';

// The page boot outside the desktop shell: no bridge, and the mode follows the fragment.
describe('page boot in an ordinary browser', () => {
  let s: Session;
  beforeAll(async () => {
    s = await openSession();
  });
  afterAll(async () => {
    await s.close();
  });

  it('starts in main mode without a desktop bridge', async () => {
    await s.page.goto(s.server.url);
    await s.page.waitForSelector('#root > *');
    const state = await s.page.evaluate(() => ({
      desktop: typeof (window as unknown as { desktop?: unknown }).desktop,
      cls: document.documentElement.className,
      lang: document.documentElement.lang,
      title: document.title,
      inline: document.querySelectorAll('script:not([src]), style').length,
    }));
    expect(state).toEqual({ desktop: 'undefined', cls: 'main-page', lang: 'ko', title: 'Qorvane', inline: 0 });
  });

  it('starts in overlay mode when the fragment mentions overlay', async () => {
    // A fresh page: changing only the fragment of a loaded page does not boot it again.
    const page = await s.context.newPage();
    await page.goto(`${s.server.url}#overlay`);
    await page.waitForSelector('#root > *');
    expect(await page.evaluate(() => document.documentElement.className)).toBe('overlay-page');
    await page.close();
  });

  it('keeps the mode it chose at start when the fragment changes later', async () => {
    await s.page.goto(s.server.url);
    await s.page.waitForSelector('#root > *');
    await s.page.evaluate(() => {
      location.hash = 'overlay';
    });
    expect(await s.page.evaluate(() => document.documentElement.className)).toBe('main-page');
  });

  it('installs the bridge when an IPC object is present before the page runs', async () => {
    await s.page.addInitScript(() => {
      const calls: unknown[] = [];
      (window as unknown as Record<string, unknown>).__calls = calls;
      (window as unknown as Record<string, unknown>).__QORVANE_IPC__ = {
        call: (name: string, args: unknown, options: unknown) => {
          calls.push([name, args, options]);
          return Promise.resolve(name === 'get_displays' ? [{ index: 0, label: '1920×1080 (주)' }] : null);
        },
      };
    });
    await s.page.goto(s.server.url);
    await s.page.waitForSelector('#root > *');
    const out = await s.page.evaluate(async () => {
      const d = (window as unknown as { desktop: Record<string, (...a: unknown[]) => Promise<unknown>> & { isDesktop: boolean } }).desktop;
      const displays = await d.getDisplays();
      await d.setOverlayDisplay(2);
      return { isDesktop: d.isDesktop, displays, calls: (window as unknown as { __calls: unknown[] }).__calls };
    });
    expect(out.isDesktop).toBe(true);
    expect(out.displays).toEqual([{ index: 0, label: '1920×1080 (주)' }]);
    expect(out.calls).toContainEqual(['get_displays', {}, undefined]);
    expect(out.calls).toContainEqual(['set_overlay_display', { index: 2 }, undefined]);
  });

  it('fails a test on an uncaught page error, unless the test takes it as expected', async () => {
    await s.page.goto(s.server.url);
    await s.page.waitForSelector('#root > *');
    const provoke = (message: string) =>
      s.page.evaluate((m) => {
        setTimeout(() => {
          throw new Error(m);
        }, 0);
      }, message);
    const uncaughtNow = () => {
      try {
        failOnUncaughtPageErrors();
        return '';
      } catch (e) {
        return String(e);
      }
    };
    await provoke('left uncaught');
    await expect.poll(uncaughtNow).toContain('Error: left uncaught');
    expect(uncaughtNow()).toBe('');

    await provoke('expected here');
    const taken: string[] = [];
    await expect.poll(() => taken.push(...s.expectPageErrors(/expected here/))).toBe(1);
    expect(taken).toEqual([expect.stringContaining('Error: expected here')]);
    expect(uncaughtNow()).toBe('');
  });
});
