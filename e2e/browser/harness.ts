// Shared set-up for the browser end-to-end tests: the static server of build/web
// on the loopback address (../support/static-server.ts) and Debian's Chromium
// driven by playwright-core.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { KEY } from '../support/documents';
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
  /**
   * Takes the uncaught page errors so far that match `pattern` (a test that
   * provokes one says so with this) and returns them; the others stay.
   */
  expectPageErrors: (pattern: RegExp) => string[];
  close: () => Promise<void>;
}

/** The uncaught page errors of each open session that no test has taken yet. */
const uncaught = new Map<Session, string[]>();

const describeErrors = (errors: string[]) => `uncaught page errors:\n${errors.map((e) => `  ${e}`).join('\n')}`;

/**
 * A fresh browser context (empty local storage) on a fresh page, not yet navigated.
 * `viewport` defaults to the main window's 1180 × 860. An uncaught error in any page
 * of the context fails the test it happens in (or the closing of the session).
 */
export async function openSession(viewport = { width: 1180, height: 860 }): Promise<Session> {
  const server = await serveWeb();
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport, locale: 'ko-KR' });
  const errors: string[] = [];
  context.on('weberror', (e) => errors.push(String(e.error())));
  const page = await context.newPage();
  const session: Session = {
    browser,
    context,
    page,
    server,
    expectPageErrors: (pattern) => {
      const taken = errors.filter((e) => pattern.test(e));
      const rest = errors.filter((e) => !pattern.test(e));
      errors.splice(0, errors.length, ...rest);
      return taken;
    },
    close: async () => {
      uncaught.delete(session);
      await context.close().catch(() => {});
      await browser.close().catch(() => {});
      await server.close();
      if (errors.length > 0) throw new Error(describeErrors(errors));
    },
  };
  uncaught.set(session, errors);
  return session;
}

/**
 * Takes every uncaught page error of the open sessions that no test expected and
 * throws when there was one. The browser suite's set-up (setup.ts) calls it after
 * each test.
 */
export function failOnUncaughtPageErrors(): void {
  const errors: string[] = [];
  for (const pending of uncaught.values()) errors.push(...pending.splice(0));
  if (errors.length > 0) throw new Error(describeErrors(errors));
}

/**
 * Loads `url` on `page` with `doc` as the stored document (written as JSON under the
 * key; null: nothing stored, a first start) and waits for `selector`: the page opens
 * the address, the document is stored for its origin, and the page loads again on it.
 */
export async function openWithDocument(page: Page, url: string, doc: unknown, selector = '#root > *'): Promise<void> {
  await page.goto(url);
  await page.evaluate(
    ([key, text]) => {
      if (text === null) localStorage.removeItem(key);
      else localStorage.setItem(key, text);
    },
    [KEY, doc === null ? null : JSON.stringify(doc)] as const,
  );
  await page.reload();
  await page.waitForSelector(selector);
}

/** The document stored under the key, parsed (null when none is stored). */
export const storedDocument = <T = Record<string, unknown>>(page: Page): Promise<T | null> =>
  page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), KEY);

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
