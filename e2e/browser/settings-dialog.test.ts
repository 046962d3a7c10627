import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { documentOf, KEY } from '../support/documents';
import { openSession, openWithDocument, screenshot, type Session } from './harness';

// The settings dialog in the built interface: texts outside the shell, manual
// resets, backup export → restore round trip, refused restores, and the stacked
// overlay settings dialog.

const seed = documentOf({
  characters: [{ id: 'c1', name: '백업캐릭', enabled: ['chaos', 'abyss-dungeon', 'raid:지평 1단'] }],
  progress: { c1: { chaos: 1, 'abyss-dungeon': 4 } },
  shop: { 'estate-box': true },
  settings: { charsPerRow: 4 },
});

const storedText = (page: Page) => page.evaluate((key) => localStorage.getItem(key), KEY);
const storedDoc = async (page: Page) => JSON.parse((await storedText(page))!);

/** Answers the next message box (accept or dismiss) and resolves with its text. */
function nextDialog(page: Page, accept = true): Promise<string> {
  return new Promise((ok) => {
    page.once('dialog', (d) => {
      const message = d.message();
      void (accept ? d.accept() : d.dismiss()).then(() => ok(message));
    });
  });
}

async function openSettings(page: Page) {
  await page.getByRole('button', { name: '설정' }).click();
  await page.waitForSelector('.settings-dialog');
}

const row = (page: Page, name: string) => page.locator('.setting-row', { hasText: name });

describe('settings dialog in a browser', () => {
  let s: Session;
  let dir: string;
  beforeAll(async () => {
    dir = await mkdtemp(join(tmpdir(), 'qorvane-settings-'));
    s = await openSession();
    // 2025-01-15 08:00 KST: still 2025-01-14 in UTC.
    await s.page.clock.install({ time: new Date('2025-01-15T08:00:00+09:00') });
  });
  // Each test starts with the settings open on the page loaded afresh on the seed.
  beforeEach(async () => {
    await openWithDocument(s.page, s.server.url, seed);
    await openSettings(s.page);
  });
  afterAll(async () => {
    await s?.close();
    await rm(dir, { recursive: true, force: true });
  });

  it('disables the desktop switches and says why', async () => {
    const { page } = s;
    expect(await page.locator('.settings-dialog h2').textContent()).toBe('⚙️ 설정');
    expect(await row(page, '창 닫기 시 트레이로 최소화').locator('.setting-desc').textContent()).toBe(
      'X 눌러도 종료 안 되고 트레이로 이동 · 데스크톱 전용',
    );
    expect(await row(page, '게임 오버레이').locator('.setting-desc').textContent()).toBe(
      '게임 화면 위에 위젯 표시 (테두리 없는 창 모드 권장) · 데스크톱 전용',
    );
    const switches = page.locator('.settings-dialog [role="switch"]');
    expect(await switches.count()).toBe(2);
    expect(await switches.evaluateAll((els) => els.map((e) => (e as HTMLButtonElement).disabled))).toEqual([true, true]);
    expect(await page.locator('.settings-dialog select').inputValue()).toBe('4');
    await screenshot(page, 'settings-browser');
  });

  it('clears nothing when a reset is answered with Cancel, and the asked type on OK', async () => {
    const { page } = s;
    const before = await storedText(page);
    const asked = nextDialog(page, false);
    await page.getByRole('button', { name: '일일 전체 초기화' }).click();
    expect(await asked).toBe('모든 캐릭터 + 주간 교환의 일일 항목을 초기화할까요?');
    expect(await storedText(page)).toBe(before);

    const askedWeekly = nextDialog(page, true);
    await page.getByRole('button', { name: '주간 전체 초기화' }).click();
    expect(await askedWeekly).toBe('모든 캐릭터 + 주간 교환의 주간 항목을 초기화할까요?');
    const doc = await storedDoc(page);
    expect(doc.progress.c1).toEqual({ chaos: 1 });
    expect(doc.shop).toEqual({});
  });

  it('exports a backup file and restores it, twice from the same file', async () => {
    const { page } = s;
    const original = await storedDoc(page);

    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: '내보내기' }).click()]);
    expect(download.suggestedFilename()).toBe('Qorvane_백업_2025-01-14.json');
    const file = join(dir, download.suggestedFilename());
    await download.saveAs(file);
    const text = await readFile(file, 'utf8');
    const backup = JSON.parse(text);
    expect(Object.keys(backup)).toEqual(['__qetBackup', 'exportedAt', 'data']);
    expect(backup.__qetBackup).toBe(1);
    expect(backup.data).toEqual(original);
    expect(text).toBe(JSON.stringify(backup, null, 2));

    // Change the document: another cards-per-row and a weekly reset.
    await page.locator('.settings-dialog select').selectOption('7');
    const asked = nextDialog(page, true);
    await page.getByRole('button', { name: '주간 전체 초기화' }).click();
    await asked;
    const changed = await storedDoc(page);
    expect(changed.settings.charsPerRow).toBe(7);
    expect(changed.progress.c1).toEqual({ chaos: 1 });

    for (let round = 0; round < 2; round++) {
      const told = nextDialog(page, true);
      await page.locator('.settings-dialog input[type="file"]').setInputFiles(file);
      expect(await told).toBe('복원 완료! 데이터를 불러왔어요.');
      expect(await storedDoc(page)).toEqual(original);
      expect(await page.locator('.settings-dialog input[type="file"]').inputValue()).toBe('');
    }
    // The dialog stays open and shows the restored settings.
    expect(await page.locator('.settings-dialog select').inputValue()).toBe('4');
    await screenshot(page, 'settings-restored');
  });

  it.each([
    ['a JSON file that is no backup', 'note.json', '{"characters": {"a": 1}}'],
    ['a file that is not JSON', 'text.json', 'hello, not json'],
  ])('refuses %s and leaves the stored text as it was', async (_n, name, content) => {
    const { page } = s;
    const before = await storedText(page);
    const told = nextDialog(page, true);
    await page
      .locator('.settings-dialog input[type="file"]')
      .setInputFiles({ name, mimeType: 'application/json', buffer: Buffer.from(content) });
    expect(await told).toBe('복원 실패: 올바른 백업 파일이 아니에요.');
    expect(await storedText(page)).toBe(before);
  });

  it('opens the overlay settings above it; a click on their backdrop closes both', async () => {
    const { page } = s;
    await page.getByRole('button', { name: '오버레이 설정' }).click();
    await page.waitForSelector('.modal.narrow');
    expect(await page.locator('.modal-backdrop').count()).toBe(2);
    await screenshot(page, 'settings-overlay-stacked');
    await page
      .locator('.modal-backdrop')
      .nth(1)
      .click({ position: { x: 5, y: 5 } });
    expect(await page.locator('.modal-backdrop').count()).toBe(0);

    // Opened again, the settings dialog starts without the overlay dialog.
    await openSettings(page);
    expect(await page.locator('.modal.narrow').count()).toBe(0);
    await page.locator('.modal-backdrop').click({ position: { x: 5, y: 5 } });
    expect(await page.locator('.modal-backdrop').count()).toBe(0);
  });
});

describe('settings dialog inside the desktop shell', () => {
  let s: Session;
  beforeAll(async () => {
    s = await openSession();
    await s.page.addInitScript(() => {
      (window as unknown as Record<string, unknown>).__QORVANE_IPC__ = { call: () => Promise.resolve(null) };
    });
    await s.page.goto(s.server.url);
    await s.page.waitForSelector('#root > *');
  });
  afterAll(async () => {
    await s?.close();
  });

  it('enables the switches and stores their changes', async () => {
    const { page } = s;
    await openSettings(page);
    expect(await row(page, '창 닫기 시 트레이로 최소화').locator('.setting-desc').textContent()).toBe(
      'X 눌러도 종료 안 되고 트레이로 이동',
    );
    expect(await row(page, '게임 오버레이').locator('.setting-desc').textContent()).toBe(
      '게임 화면 위에 위젯 표시 (테두리 없는 창 모드 권장)',
    );
    const tray = row(page, '창 닫기 시 트레이로 최소화').getByRole('switch');
    expect(await tray.isEnabled()).toBe(true);
    expect(await tray.getAttribute('aria-checked')).toBe('true');
    await tray.click();
    expect(await tray.getAttribute('aria-checked')).toBe('false');
    expect((await storedDoc(page)).settings.minimizeToTray).toBe(false);
    await screenshot(page, 'settings-desktop');
  });
});
