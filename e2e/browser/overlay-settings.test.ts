import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { documentOf } from '../support/documents';
import { arrangement, openSession, openWithDocument, screenshot, storedDocument, type Session } from './harness';
import { fakeTwoMonitorShell } from '../support/fake-shell';

// The overlay settings dialog inside the main window, with a stand-in for the shell's
// IPC object that reports two monitors: its controls change the stored configuration,
// the monitor choice reaches the shell, and an overlay page draws the result.

/** A configuration with every change the dialog's rows below make. */
const CONFIGURED = {
  layout: 'horizontal',
  statLabels: false,
  showRaids: true,
  topCount: 1,
  topLabel: 'level',
  bgColor: '#2a3344',
  bgOpacity: 60,
  numberColor: '#7ee787',
  textWeight: 800,
  scale: 150,
  posX: 10,
};

type Call = [string, unknown];

async function storedOverlay(page: Page): Promise<Record<string, unknown>> {
  return (await storedDocument<{ settings: { overlay: Record<string, unknown> } }>(page))!.settings.overlay;
}

describe('overlay settings dialog in the browser', () => {
  let s: Session;
  let dialog: Locator;

  const row = (name: string) =>
    dialog.locator('.setting-row').filter({ has: s.page.locator('.setting-name', { hasText: new RegExp(`^${name}`) }) });
  const head = (title: string) => dialog.locator('.h3-row').filter({ has: s.page.locator('h3', { hasText: title }) });

  beforeAll(async () => {
    s = await openSession();
    await fakeTwoMonitorShell(s.context);
    dialog = s.page.locator('.modal.narrow');
  });
  /** The page loaded afresh on `overlay` as the stored configuration, with the dialog open. */
  const open = async (overlay: Record<string, unknown> = {}) => {
    await openWithDocument(s.page, s.server.url, documentOf({ settings: { overlay } }));
    await s.page.getByRole('button', { name: '설정' }).first().click();
    await s.page.getByRole('button', { name: '오버레이 설정' }).click();
    await dialog.waitFor();
  };
  beforeEach(() => open());
  afterAll(async () => {
    await s.close();
  });

  it('opens with the stored defaults and two monitors', async () => {
    await row('모니터').waitFor();
    expect(await dialog.locator('h2').textContent()).toBe('🖥 오버레이 설정');
    expect(await row('모니터').locator('option').allTextContents()).toEqual(['모니터 1 · 1920×1080', '모니터 2 · 2560×1440 (주)']);
    expect(await row('크기').locator('.setting-name').textContent()).toBe('크기 100%');
    const calls = (await s.page.evaluate(() => (window as unknown as { __calls: Call[] }).__calls)).filter(([n]) => n === 'get_displays');
    expect(calls).toEqual([['get_displays', {}]]);
    await screenshot(s.page, 'overlay-settings-dialog');
  });

  it.each<[string, () => Promise<void>, Record<string, unknown>]>([
    ['figures side by side', () => head('표시 항목').getByRole('button', { name: '가로' }).click(), { layout: 'horizontal' }],
    ['figure labels off', () => head('표시 항목').locator('.namebtn').click(), { statLabels: false }],
    ['raid count on', () => row('안 한 레이드 수').locator('.switch').click(), { showRaids: true }],
    ['top 1', async () => void (await row('노출 개수').locator('select').selectOption('1')), { topCount: 1 }],
    ['level beside', () => row('옆에 표기').getByRole('button', { name: '레벨' }).click(), { topLabel: 'level' }],
    ['background colour', () => row('배경 색상').locator('input').fill('#2a3344'), { bgColor: '#2a3344' }],
    ['opacity', () => row('투명도').locator('input').fill('60'), { bgOpacity: 60 }],
    ['number swatch', () => row('숫자').locator('.swatch').nth(3).click(), { numberColor: '#7ee787' }],
    ['text weight', () => row('글자 굵기').locator('input').fill('800'), { textWeight: 800 }],
    ['scale', () => row('크기').locator('input').fill('150'), { scale: 150 }],
    ['position', () => row('가로 X').locator('input').fill('10'), { posX: 10 }],
  ])('%s changes the stored configuration', async (_name, act, patch) => {
    await act();
    const stored = await storedOverlay(s.page);
    expect(stored).toMatchObject(patch);
  });

  it('marks the picked swatch and keeps the stored numbers as numbers', async () => {
    await row('숫자').locator('.swatch').nth(3).click();
    await row('노출 개수').locator('select').selectOption('1');
    await row('투명도').locator('input').fill('60');
    await row('글자 굵기').locator('input').fill('800');
    await row('크기').locator('input').fill('150');
    await row('가로 X').locator('input').fill('10');
    expect(await row('숫자').locator('.swatch.on').getAttribute('aria-label')).toBe('숫자 연두색');
    const stored = await storedOverlay(s.page);
    expect([stored.topCount, stored.bgOpacity, stored.scale, stored.posX, stored.textWeight].map((v) => typeof v)).toEqual([
      'number',
      'number',
      'number',
      'number',
      'number',
    ]);
    expect(await row('크기').locator('.setting-name').textContent()).toBe('크기 150%');
  });

  it('hides the background rows without a colour background and shows them again with their values', async () => {
    await open(CONFIGURED);
    await row('배경 모드').getByRole('button', { name: '투명' }).click();
    expect(await row('배경 색상').count()).toBe(0);
    expect((await storedOverlay(s.page)).bgMode).toBe('none');
    await row('배경 모드').getByRole('button', { name: '색상' }).click();
    expect(await row('배경 색상').locator('input').inputValue()).toBe('#2a3344');
    expect(await row('투명도').locator('.setting-name').textContent()).toBe('투명도 60%');
  });

  it('sends a picked monitor to the shell at once and stores it', async () => {
    await row('모니터').locator('select').selectOption('1');
    expect((await storedOverlay(s.page)).display).toBe(1);
    const calls = await s.page.evaluate(() => (window as unknown as { __calls: Call[] }).__calls);
    expect(calls).toContainEqual(['set_overlay_display', { index: 1 }]);
  });

  it('an overlay page draws the stored configuration', async () => {
    await open(CONFIGURED);
    const overlay = await s.context.newPage();
    await overlay.goto(`${s.server.url}#overlay`);
    await overlay.waitForSelector('.ov');
    const out = await overlay.evaluate(() => {
      const ov = document.querySelector('.ov') as HTMLElement;
      return {
        transform: ov.style.transform,
        bg: getComputedStyle(ov).backgroundColor,
        num: ov.style.getPropertyValue('--ov-num'),
        tw: ov.style.getPropertyValue('--ov-tws'),
      };
    });
    expect(out).toEqual({
      transform: 'translate(-10%, -4%) scale(1.5)',
      bg: 'rgba(42, 51, 68, 0.6)',
      num: '#7ee787',
      tw: '0.3px',
    });
    // The figures side by side, as 가로 was picked.
    expect(await arrangement(overlay, '.ov-stat')).toBe('row');
    await screenshot(overlay, 'overlay-from-settings');
    await overlay.close();
  });

  it('기본 restores colours and weights and leaves the rest', async () => {
    await open(CONFIGURED);
    await head('색상 / 굵기').getByRole('button', { name: '기본' }).click();
    expect(await storedOverlay(s.page)).toMatchObject({
      textColor: '#e6e9ef',
      numberColor: '#e8b84b',
      textWeight: 400,
      numberWeight: 700,
      bgColor: '#2a3344',
      bgOpacity: 60,
      scale: 150,
      posX: 10,
      layout: 'horizontal',
    });
  });

  it('닫기 closes only this dialog; its backdrop closes both', async () => {
    await dialog.locator('.actions').getByRole('button', { name: '닫기' }).click();
    expect(await s.page.locator('.modal').count()).toBe(1);
    await s.page.getByRole('button', { name: '오버레이 설정' }).click();
    await dialog.waitFor();
    // A point of the top backdrop's corner, outside both boxes.
    await s.page.mouse.click(5, 5);
    expect(await s.page.locator('.modal').count()).toBe(0);
  });
});
