// The restore button meets every hostile backup file: the message box says
// whether it was taken; a refused file leaves the stored text byte-identical, a
// taken one is stored exactly as the model normalises it; and the screen behind
// the dialog keeps drawing, without script errors or touched prototypes.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { allCases, restoreText } from '../hostile/corpus';
import { HomeworkStore, memoryStorage } from '../../model';
import { openSession, type Session } from './harness';
import { chromiumOutcome, KEY, PREVIOUS, health, plant, pristinePrototypeKeys, storedText } from './hostile-helpers';

const RESTORE_OK = '복원 완료! 데이터를 불러왔어요.';
const RESTORE_FAILED = '복원 실패: 올바른 백업 파일이 아니에요.';

const dir = mkdtempSync(join(tmpdir(), 'qorvane-hostile-restore-'));
// Each case with what Chromium does with it.
const cases = allCases(dir).map((c) => ({ ...c, chromium: chromiumOutcome(c) }));

/** The document the model makes of `text` when restored over PREVIOUS. */
function modelOutcome(text: string): unknown {
  const storage = memoryStorage();
  storage.setItem(KEY, JSON.stringify(PREVIOUS));
  const store = new HomeworkStore({ storage, focusTarget: { addEventListener() {}, removeEventListener() {} } });
  try {
    return store.importData(text) ? store.state : undefined;
  } finally {
    store.dispose();
  }
}

function nextDialog(page: Page): Promise<string> {
  return new Promise((ok) => {
    page.once('dialog', (d) => {
      const message = d.message();
      void d.accept().then(() => ok(message));
    });
  });
}

describe('restoring hostile backup files', () => {
  let s: Session;
  let prototypeKeys: string[];

  beforeAll(async () => {
    s = await openSession();
    await s.page.goto(s.server.url);
    prototypeKeys = await pristinePrototypeKeys(s.page);
  });
  afterAll(async () => {
    await s?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it.each(cases)('$name is $chromium.restore', async (hostile) => {
    const { page } = s;
    await plant(page, JSON.stringify(PREVIOUS));
    await page.reload();
    await page.waitForSelector('.char-card');
    await page.getByRole('button', { name: '설정' }).click();
    await page.waitForSelector('.settings-dialog');
    const before = await storedText(page);

    const told = nextDialog(page);
    await page.locator('.settings-dialog input[type="file"]').setInputFiles(hostile.path);
    const message = await told;
    expect([RESTORE_OK, RESTORE_FAILED]).toContain(message);
    const outcome = message === RESTORE_OK ? 'accepted' : 'refused';
    expect(outcome).toBe(hostile.chromium.restore);

    const after = await storedText(page);
    if (outcome === 'refused') {
      expect(after === before).toBe(true);
      expect(await page.locator('.char-card .cc-name').allTextContents()).toEqual(['원래캐릭']);
    } else {
      let count: number;
      if (hostile.restore === 'accepted') {
        // Stored exactly as the model normalises it.
        const expected = modelOutcome(restoreText(hostile.path));
        expect(expected).toBeDefined();
        expect(JSON.parse(after!)).toEqual(expected);
        expect(after).toBe(JSON.stringify(expected));
        count = (expected as { characters: unknown[] }).characters.length;
      } else {
        count = await page.evaluate((t) => JSON.parse(t!).characters.length, after);
      }
      // The screen behind the dialog shows the restored characters.
      await page.locator('.modal-backdrop').click({ position: { x: 5, y: 5 } });
      await expect.poll(() => page.locator('.char-card').count()).toBe(count);
      // Every tab draws the restored document.
      for (const tab of ['💰 주간 교환', '🚫 안함', '⚔️ 숙제']) {
        await page.getByRole('tab', { name: tab }).click();
        const h = await health(page);
        expect(h.rootChildren).toBeGreaterThan(0);
        expect(h.rootText).toBeGreaterThan(0);
      }
    }
    const h = await health(page);
    expect(h.rootChildren).toBeGreaterThan(0);
    expect(h.rootText).toBeGreaterThan(0);
    expect(h.polluted).toEqual([undefined, undefined, undefined, undefined, undefined]);
    expect(h.prototypeKeys).toEqual(prototypeKeys);
    expect(h.injected).toEqual([undefined, 0]);
  });
});
