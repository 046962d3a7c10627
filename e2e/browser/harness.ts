// Shared set-up for the browser end-to-end tests: the static server of build/web
// on the loopback address (../support/static-server.ts) and Debian's Chromium
// driven by playwright-core.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { serveWeb, type WebServer } from '../support/static-server';

export { serveWeb, WEB_DIR, type WebServer } from '../support/static-server';
export const ARTIFACTS_DIR = fileURLToPath(new URL('../artifacts', import.meta.url));

export const CHROMIUM = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';

/** Headless Debian Chromium with the network quiet (this machine reaches no outside host). */
export async function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--lang=ko-KR',
    ],
  });
}

export interface Session {
  browser: Browser;
  context: BrowserContext;
  page: Page;
  server: WebServer;
  close: () => Promise<void>;
}

/**
 * A fresh browser context (empty local storage) on a fresh page, not yet navigated.
 * `viewport` defaults to the main window's 1180 × 860.
 */
export async function openSession(viewport = { width: 1180, height: 860 }): Promise<Session> {
  const server = await serveWeb();
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport, locale: 'ko-KR' });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  return {
    browser,
    context,
    page,
    server,
    close: async () => {
      await context.close().catch(() => {});
      await browser.close().catch(() => {});
      await server.close();
    },
  };
}

/** Saves a screenshot under e2e/artifacts/ and returns its path. */
export async function screenshot(page: Page, name: string): Promise<string> {
  await mkdir(ARTIFACTS_DIR, { recursive: true });
  const path = join(ARTIFACTS_DIR, `${name}.png`);
  await page.screenshot({ path, fullPage: true });
  return path;
}

/**
 * How the elements `selector` finds are laid out on the page, in document order:
 * "column" when each begins below the one before, "row" when each begins to the right
 * of the one before on the same band, "mixed" otherwise.
 */
export async function arrangement(page: Page, selector: string): Promise<'column' | 'row' | 'mixed'> {
  const boxes = await page.locator(selector).evaluateAll((els) =>
    els.map((e) => {
      const r = e.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };
    }),
  );
  if (boxes.length < 2) throw new Error(`fewer than two elements for ${selector}`);
  const pairs = boxes.slice(1).map((b, i) => [boxes[i], b] as const);
  if (pairs.every(([a, b]) => b.top >= a.bottom - 0.5)) return 'column';
  if (pairs.every(([a, b]) => b.left >= a.right - 0.5 && b.top < a.bottom && a.top < b.bottom)) return 'row';
  return 'mixed';
}
