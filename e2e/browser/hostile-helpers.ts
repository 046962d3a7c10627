// Checks shared by the hostile-input browser tests: the page still draws, no
// script error escaped (the harness fails a test on one), and no built-in
// prototype was touched; and what Chromium does with each case.
import type { Page } from 'playwright-core';
import type { HostileCase } from '../hostile/corpus';
import { character, KEY, SIDE_PREFIX } from '../support/documents';

export { KEY, SIDE_PREFIX };

/** One character with progress: the document in place before each hostile case. */
export const PREVIOUS = {
  characters: [character({ id: 'keep', name: '원래캐릭', enabled: ['chaos', 'raid:지평 1단'] })],
  progress: { keep: { chaos: 1 } },
};

/** What Chromium does with `hostile`: its own expectation, or where that depends on the engine, Chromium's. */
export function chromiumOutcome(hostile: HostileCase): { restore: 'accepted' | 'refused'; stored: 'read' | 'unreadable' | 'empty' } {
  const restore = hostile.restore === 'either' ? hostile.inChromium?.restore : hostile.restore;
  const stored = hostile.stored === 'either' ? hostile.inChromium?.stored : hostile.stored;
  if (!restore || !stored) throw new Error(`${hostile.name}: its outcome depends on the engine, and it does not say what Chromium does`);
  return { restore, stored };
}

export interface PageHealth {
  rootChildren: number;
  rootText: number;
  polluted: unknown[];
  prototypeKeys: string[];
  injected: unknown[];
}

/** What the page looks like from inside: root content, prototypes, injected markup. */
export function health(page: Page): Promise<PageHealth> {
  return page.evaluate(() => {
    const root = document.getElementById('root');
    const probe = {} as Record<string, unknown>;
    const w = window as unknown as Record<string, unknown>;
    return {
      rootChildren: root ? root.childElementCount : 0,
      rootText: root ? (root.textContent ?? '').trim().length : 0,
      polluted: [
        probe.polluted,
        probe.earnsGold,
        probe.overlayEnabled,
        probe.showRaids,
        ([] as unknown as Record<string, unknown>).polluted,
      ],
      prototypeKeys: Object.getOwnPropertyNames(Object.prototype).sort(),
      injected: [w.__xss, document.querySelectorAll('script:not([type="module"]), iframe, svg[onload], img[onerror]').length],
    };
  });
}

/** Object.prototype's own keys in a fresh page of this browser. */
export function pristinePrototypeKeys(page: Page): Promise<string[]> {
  return page.evaluate(() => Object.getOwnPropertyNames(Object.prototype).sort());
}

export const storedText = (page: Page) => page.evaluate((key) => localStorage.getItem(key), KEY);

export const sideKeys = (page: Page) =>
  page.evaluate((prefix) => {
    const out: [string, string][] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i)!;
      if (k.startsWith(prefix)) out.push([k, localStorage.getItem(k)!]);
    }
    return out;
  }, SIDE_PREFIX);

/** Leaves only `text` under the document key (nothing else in the origin's storage). */
export const plant = (page: Page, text: string | null) =>
  page.evaluate(
    ([key, t]) => {
      localStorage.clear();
      if (t !== null) localStorage.setItem(key as string, t as string);
    },
    [KEY, text] as const,
  );
