import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openSession, openWithDocument, screenshot, type Session, storedDocument } from './harness';

// The weekly exchange tab in the built interface: ticking, arranging the cards
// (visibility chips, drag and drop) and editing the entries of a card.

interface StoredDoc {
  shop: Record<string, unknown>;
  shopSections: {
    id: string;
    title: string;
    visible: boolean;
    collapsed: boolean;
    items: { id: string; name: string; value?: string; type: string; visible?: boolean }[];
  }[];
}

const stored = async (page: Page) => (await storedDocument<StoredDoc>(page))!;

const card = (id: string) => `.shop-card[data-section="${id}"]`;

/** Drags one card by its head onto the head of another (tall cards reach below the window). */
const dragCard = (page: Page, from: string, to: string) =>
  page.dragAndDrop(card(from), card(to), { sourcePosition: { x: 30, y: 20 }, targetPosition: { x: 30, y: 20 } });

async function openShopTab(page: Page) {
  await page.getByRole('tab', { name: '💰 주간 교환' }).click();
  await page.waitForSelector('.shop-tab');
}

/** Ids of the drawn cards in document order. */
const drawnCards = (page: Page) => page.$$eval('.shop-card', (els) => els.map((e) => (e as HTMLElement).dataset.section));

/** Number of distinct columns the cards are laid out in. */
const columnCount = (page: Page) =>
  page.$$eval('.shop-card', (els) => new Set(els.map((e) => Math.round(e.getBoundingClientRect().left))).size);

describe('weekly exchange tab', () => {
  let s: Session;
  beforeAll(async () => {
    // Tall enough that every card head stays in view while a drag crosses the columns.
    s = await openSession({ width: 1180, height: 2000 });
  });
  // Each test starts on a first start's exchange tab (the default cards), loaded afresh.
  beforeEach(async () => {
    await openWithDocument(s.page, s.server.url, null);
    await openShopTab(s.page);
  });
  afterAll(async () => {
    await s?.close();
  });

  it('shows the seven default cards in three columns and ticks an entry', async () => {
    const { page } = s;
    expect(await drawnCards(page)).toEqual(['estate', 'single-medal', 'event', 'guild', 'raid-mat', 'voyage', 'gem-box']);
    expect(await columnCount(page)).toBe(3);
    expect(await page.locator(card('estate')).locator('.shop-count').textContent()).toBe('0/6');

    await page
      .locator(card('estate'))
      .getByRole('button', { name: /대양의 주화 ×300/ })
      .click();
    expect(await page.locator(card('estate')).locator('.shop-count').textContent()).toBe('1/6');
    expect((await stored(page)).shop).toEqual({ 'estate-coin': true });
    const row = page.locator(card('estate')).locator('.shop-item.done');
    expect(await row.locator('.shop-item-value').textContent()).toBe('900');

    // Tick the only entry of the event card: it turns complete, all ticked and framed apart
    // (looked at with no transition under way).
    await page.emulateMedia({ reducedMotion: 'reduce' });
    const frame = async (id: string) => {
      await page.mouse.move(0, 0);
      return page.locator(card(id)).evaluate((e) => getComputedStyle(e).borderColor);
    };
    const open = await frame('event');
    const entry = page.locator(card('event')).getByRole('button', { name: /이벤트 상점 골드 교환 확인/ });
    await entry.click();
    expect(await entry.getAttribute('aria-pressed')).toBe('true');
    expect(await page.locator(card('event')).locator('.shop-count').textContent()).toBe('1/1');
    expect(await frame('event')).not.toBe(open);
    expect(await frame('estate')).toBe(open); // 1/6: not complete
    await page.emulateMedia({ reducedMotion: null });
    await screenshot(page, 'shop-default');
  });

  it('hides a card with its chip and reorders cards by drag and drop', async () => {
    const { page } = s;
    await page.getByRole('button', { name: '🗂 카드 정렬·노출' }).click();
    expect(await page.getByText('카드를 드래그해 순서를 바꾸고, 아래 박스에서 노출을 켜고 끄세요.').isVisible()).toBe(true);
    const chips = page.locator('.shop-visibility .chip');
    expect(await chips.count()).toBe(7);

    const box = page.locator('.shop-visibility');
    await box.getByRole('button', { name: '✔ 이벤트 상점', exact: true }).click();
    expect(await box.getByRole('button', { name: '이벤트 상점', exact: true }).getAttribute('aria-pressed')).toBe('false');
    expect((await stored(page)).shopSections.find((x) => x.id === 'event')!.visible).toBe(false);
    // Still drawn while arranging, faded.
    expect(await page.locator(card('event')).evaluate((e) => getComputedStyle(e).opacity)).toBe('0.5');

    await page.evaluate(() => {
      document.addEventListener('dragstart', (e) => {
        (window as unknown as { dragged: string[] }).dragged = [...(e.dataTransfer?.types ?? [])];
      });
    });
    // Drag "estate" onto "guild": moved towards the end it lands just after it.
    await dragCard(page, 'estate', 'guild');
    // The card travels under the program's own drag type, never as text.
    expect(await page.evaluate(() => (window as unknown as { dragged: string[] }).dragged)).toEqual(['application/x-qorvane-card']);
    await page.waitForFunction(() => document.querySelector('.shop-card')?.getAttribute('data-section') !== 'estate');
    expect(await drawnCards(page)).toEqual(['single-medal', 'event', 'guild', 'estate', 'raid-mat', 'voyage', 'gem-box']);
    expect((await stored(page)).shopSections.map((x) => x.id)).toEqual([
      'single-medal',
      'event',
      'guild',
      'estate',
      'raid-mat',
      'voyage',
      'gem-box',
    ]);
    // Moved towards the start it lands just before the target.
    await dragCard(page, 'gem-box', 'single-medal');
    await page.waitForFunction(() => document.querySelector('.shop-card')?.getAttribute('data-section') === 'gem-box');
    expect(await drawnCards(page)).toEqual(['gem-box', 'single-medal', 'event', 'guild', 'estate', 'raid-mat', 'voyage']);
    await screenshot(page, 'shop-arrange');

    // The drop highlight follows the drag and is gone once it leaves the cards.
    const highlighted = () => page.$$eval('.shop-card.drop-target', (els) => els.map((e) => (e as HTMLElement).dataset.section));
    await page.locator(card('voyage')).locator('.shop-card-title').hover();
    await page.mouse.down();
    await page.locator(card('guild')).locator('.shop-card-title').hover();
    await page.locator(card('guild')).locator('.shop-count').hover();
    await expect.poll(highlighted).toEqual(['guild']);
    await page.locator('.shop-toolbar').hover({ position: { x: 600, y: 10 } });
    await page.locator('.shop-toolbar').hover({ position: { x: 610, y: 12 } });
    await expect.poll(highlighted).toEqual([]);
    await page.mouse.up();
    expect(await drawnCards(page)).toEqual(['gem-box', 'single-medal', 'event', 'guild', 'estate', 'raid-mat', 'voyage']);

    // From the keyboard a focused card moves the way the arrow points. The cards
    // flow down the columns: Down takes the next card's place in the column.
    await page.locator(card('gem-box')).focus();
    await page.keyboard.press('Alt+ArrowDown');
    await expect.poll(() => drawnCards(page)).toEqual(['single-medal', 'gem-box', 'event', 'guild', 'estate', 'raid-mat', 'voyage']);
    expect(await page.evaluate(() => (document.activeElement as HTMLElement).dataset.section)).toBe('gem-box');
    await page.keyboard.press('Alt+ArrowUp');
    await expect.poll(() => drawnCards(page)).toEqual(['gem-box', 'single-medal', 'event', 'guild', 'estate', 'raid-mat', 'voyage']);
    // Right goes to the next column, never down the same one.
    const left = () => page.locator(card('gem-box')).evaluate((el) => Math.round(el.getBoundingClientRect().left));
    const before = await left();
    await page.keyboard.press('Alt+ArrowRight');
    await expect.poll(left).toBeGreaterThan(before);
    expect(await page.evaluate(() => (document.activeElement as HTMLElement).dataset.section)).toBe('gem-box');
    await page.keyboard.press('Alt+ArrowLeft');
    await expect.poll(left).toBe(before);
    await expect.poll(() => drawnCards(page)).toEqual(['gem-box', 'single-medal', 'event', 'guild', 'estate', 'raid-mat', 'voyage']);
    expect((await stored(page)).shopSections.map((x) => x.id)).toEqual([
      'gem-box',
      'single-medal',
      'event',
      'guild',
      'estate',
      'raid-mat',
      'voyage',
    ]);

    await page.getByRole('button', { name: '정렬·노출 편집 완료' }).click();
    expect(await drawnCards(page)).toEqual(['gem-box', 'single-medal', 'guild', 'estate', 'raid-mat', 'voyage']);
    // Outside arrange mode cards do not drag.
    expect(await page.locator(card('guild')).getAttribute('draggable')).toBe('false');
    await dragCard(page, 'guild', 'gem-box');
    expect(await drawnCards(page)).toEqual(['gem-box', 'single-medal', 'guild', 'estate', 'raid-mat', 'voyage']);
  });

  it('edits the entries of a card: hide, delete with its tick, add', async () => {
    const { page } = s;
    const estate = page.locator(card('estate'));
    await estate.getByRole('button', { name: /대양의 주화 ×300/ }).click();
    expect(await estate.locator('.shop-count').textContent()).toBe('1/6');
    await estate.getByRole('button', { name: '✎ 항목 편집' }).click();
    expect(await estate.locator('.shop-edit-item').count()).toBe(6);

    // Hide the weekly box entry.
    await estate.locator('.shop-edit-item', { hasText: '영지 활동 지원 상자' }).click();
    expect(
      await estate.getByRole('button', { name: '영지 활동 지원 상자' }).and(estate.locator('[aria-pressed]')).getAttribute('aria-pressed'),
    ).toBe('false');
    expect(await estate.locator('.shop-count').textContent()).toBe('1/5');

    // Delete the ticked coin entry: the entry and its tick go at once.
    await estate
      .locator('.shop-edit-row', { hasText: '대양의 주화' })
      .getByRole('button', { name: '[일간] 대양의 주화 ×300 삭제' })
      .click();
    let doc = await stored(page);
    const items = doc.shopSections.find((x) => x.id === 'estate')!.items;
    expect(items.map((i) => i.id)).not.toContain('estate-coin');
    expect(items.find((i) => i.id === 'estate-box')!.visible).toBe(false);
    expect(doc.shop['estate-coin']).toBeUndefined();
    expect(await estate.locator('.shop-count').textContent()).toBe('0/4');

    // Add a daily entry with trimmed texts; an empty name is refused.
    const form = estate.locator('.shop-add');
    await form.getByPlaceholder('항목 이름').fill('   ');
    await form.getByRole('button', { name: '추가' }).click();
    expect((await stored(page)).shopSections.find((x) => x.id === 'estate')!.items).toHaveLength(5);
    await form.getByPlaceholder('항목 이름').fill('  테스트 항목 ');
    await form.getByPlaceholder('가치/메모 (선택)').fill(' 1,000 G ');
    await form.locator('select').selectOption('daily');
    await form.getByRole('button', { name: '추가' }).click();
    expect(await form.getByPlaceholder('항목 이름').inputValue()).toBe('');
    doc = await stored(page);
    const added = doc.shopSections.find((x) => x.id === 'estate')!.items.at(-1)!;
    expect(added).toMatchObject({ name: '테스트 항목', value: '1,000 G', type: 'daily', visible: true });
    await screenshot(page, 'shop-item-edit');

    await estate.getByRole('button', { name: '항목 편집 완료' }).click();
    const row = estate.locator('.shop-item', { hasText: '테스트 항목' });
    expect(await row.locator('.shop-item-value').textContent()).toBe('1,000');
    expect(await row.locator('.daily-badge').textContent()).toBe('일간');
    expect(await estate.locator('.shop-count').textContent()).toBe('0/5');
  });

  it('starts without arrange mode after a visit to another tab', async () => {
    const { page } = s;
    await page.getByRole('button', { name: '🗂 카드 정렬·노출' }).click();
    await page.getByRole('tab', { name: '🚫 안함' }).click();
    await openShopTab(page);
    expect(await page.getByRole('button', { name: '🗂 카드 정렬·노출' }).isVisible()).toBe(true);
    expect(await page.locator('.shop-visibility').count()).toBe(0);
  });
});

describe('weekly exchange tab columns', () => {
  let s: Session;
  beforeAll(async () => {
    s = await openSession({ width: 1101, height: 900 });
    await s.page.goto(s.server.url);
    await s.page.waitForSelector('#root > *');
    await openShopTab(s.page);
  });
  afterAll(async () => {
    await s?.close();
  });

  it.each([
    [1101, 3],
    [1100, 2],
    [721, 2],
    [720, 1],
  ])('at a window width of %i the cards flow in %i column(s)', async (width, columns) => {
    await s.page.setViewportSize({ width, height: 900 });
    expect(await columnCount(s.page)).toBe(columns);
    // No card is split between columns.
    const split = await s.page.$$eval('.shop-card', (els) => els.filter((e) => e.getClientRects().length > 1).length);
    expect(split).toBe(0);
    await screenshot(s.page, `shop-columns-${width}`);
  });
});
