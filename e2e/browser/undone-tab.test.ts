import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { character } from '../support/documents';
import { openSession, openWithDocument, screenshot, storedDocument, type Session } from './harness';

// The undone tab in the built interface, seeded with a stored document: the
// lost-gold box, the undone homework and exchanges, and both orders.

const char = (id: string, name: string, itemLevel: string, enabled: string[], order: number, extra = {}) =>
  character({ id, name, itemLevel, enabled, order, ...extra });

const seed = {
  characters: [
    char('a', '가나', '1700', ['chaos', 'guardian', 'milestone', 'raid:지평 1단', 'raid:4막 노말', 'raid:3막 하드', 'paradise'], 0),
    char('b', '숨김캐릭', '1640', ['chaos', 'raid:서막 하드', 'raid:베히모스', 'raid:카멘 하드'], 1, { visible: false }),
    char('c', '다한캐릭', '1660', ['chaos'], 2, { earnsGold: false }),
  ],
  progress: {
    a: { chaos: 1, 'raid:4막 노말': 1, paradise: 3 },
    c: { chaos: 1 },
  },
  dailyContent: {},
  shop: { i2: true },
  shopSections: [
    {
      id: 's1',
      title: '첫 상점',
      visible: true,
      items: [
        { id: 'i1', name: '일간 물건', value: '900 G', type: 'daily', visible: true },
        { id: 'i2', name: '산 물건', value: '10 G', type: 'weekly', visible: true },
        { id: 'i3', name: '숨긴 물건', type: 'weekly', visible: false },
        { id: 'i4', name: '주간 물건', value: '17,600 (해적 주화)', type: 'weekly', visible: true },
      ],
      collapsed: false,
    },
    {
      id: 's2',
      title: '숨긴 상점',
      visible: false,
      items: [{ id: 'j1', name: '안 보임', type: 'weekly', visible: true }],
      collapsed: false,
    },
  ],
  globalEvents: [],
  settings: { undoneOrder: 'homework' },
};

const texts = (page: Page, sel: string) => page.$$eval(sel, (els) => els.map((e) => e.textContent));

describe('undone tab', () => {
  let s: Session;
  beforeAll(async () => {
    s = await openSession();
  });
  // Each test starts on the undone tab of the page loaded afresh on the seed.
  beforeEach(async () => {
    await openWithDocument(s.page, s.server.url, seed);
    await s.page.getByRole('tab', { name: '🚫 안함' }).click();
    await s.page.waitForSelector('.undone-tab');
  });
  afterAll(async () => {
    await s?.close();
  });

  it('shows the unearned gold of the earners and the richest raids', async () => {
    const { page } = s;
    expect(await texts(page, '.lost-gold-title')).toEqual(['💸 안해서 못번 골드']);
    expect(await texts(page, '.lost-gold-total')).toEqual(['79,400 G']);
    expect(await texts(page, '.lost-gold-sub')).toEqual(['유통 20,700 · 귀속 58,700']);
    const raids = await page.$$eval('.top-raid', (els) => els.map((e) => [...e.children].map((c) => c.textContent)));
    expect(raids).toEqual([
      ['1', '지평 1단', '가나', '30,000 G'],
      ['2', '3막 하드', '가나', '27,000 G'],
      ['3', '카멘 하드', '숨김캐릭', '8,000 G'],
    ]);
  });

  it('lists the undone homework per character and the open exchanges', async () => {
    const { page } = s;
    const cards = await page.$$eval('.undone-homework .undone-card', (els) =>
      els.map((e) => ({
        name: e.querySelector('.undone-card-name')!.textContent,
        meta: e.querySelector('.undone-card-meta')!.textContent,
        count: e.querySelector('.undone-card-count')!.textContent,
        rows: [...e.querySelectorAll('.undone-row')].map((r) => r.textContent),
      })),
    );
    expect(cards).toEqual([
      {
        name: '가나',
        meta: 'Lv.1700',
        count: '5개',
        rows: ['가디언 토벌', '이정표 미션', '지평 1단', '3막 하드', '낙원 (천상)3/5'],
      },
      { name: '1640', meta: 'Lv.1640', count: '4개', rows: ['혼돈의 균열', '서막 하드', '베히모스', '카멘 하드'] },
    ]);
    const shops = await page.$$eval('.undone-shop .undone-card', (els) =>
      els.map((e) => [
        e.querySelector('.undone-card-name')!.textContent,
        e.querySelector('.undone-card-count')!.textContent,
        [...e.querySelectorAll('.undone-row')].map((r) => r.textContent),
      ]),
    );
    expect(shops).toEqual([['첫 상점', '2개', ['일간 물건일간900', '주간 물건17,600 (해적 주화)']]]);
    expect(await texts(page, '.undone-heading')).toEqual(['⚔️ 안 한 숙제', '💰 안 한 주간 교환']);
    await screenshot(page, 'undone-homework-first');
  });

  it('puts the exchanges first once the order is flipped in the settings', async () => {
    const { page } = s;
    await page.getByRole('button', { name: '설정' }).click();
    await page.getByRole('button', { name: '숙제 → 주간 교환 ⇅' }).click();
    expect(await page.getByRole('button', { name: '주간 교환 → 숙제 ⇅' }).isVisible()).toBe(true);
    await page.getByRole('button', { name: '닫기', exact: true }).click();
    expect(await page.locator('.modal').count()).toBe(0);
    expect(await texts(page, '.undone-heading')).toEqual(['💰 안 한 주간 교환', '⚔️ 안 한 숙제']);
    // The lost-gold box stays on top, above both lists.
    const top = async (el: Locator) => (await el.boundingBox())!.y;
    const lostGold = await top(page.getByText('💸 안해서 못번 골드', { exact: true }));
    for (const heading of await page.locator('.undone-heading').all()) expect(lostGold).toBeLessThan(await top(heading));
    expect((await storedDocument<{ settings: { undoneOrder: string } }>(page))?.settings.undoneOrder).toBe('shop');
    await screenshot(page, 'undone-shop-first');
  });

  it('says all is done once every task and entry is finished', async () => {
    const { page } = s;
    // Tick the two open entries on the exchange tab; come back.
    await page.getByRole('tab', { name: '💰 주간 교환' }).click();
    await page.getByRole('button', { name: /일간 물건/ }).click();
    await page.getByRole('button', { name: /주간 물건/ }).click();
    // Tick every task on the cards until none is left open (a task with a count takes a click per round).
    await page.getByRole('tab', { name: '⚔️ 숙제' }).click();
    const open = page.locator('.char-card .cc-task:not(.done)');
    for (let clicks = 0; (await open.count()) > 0; clicks++) {
      expect(clicks).toBeLessThan(200);
      await open.first().click();
    }
    await page.getByRole('tab', { name: '🚫 안함' }).click();
    expect(await texts(page, '.undone-homework .undone-empty')).toEqual(['모든 숙제를 끝냈어요! 🎉']);
    expect(await texts(page, '.undone-shop .undone-empty')).toEqual(['교환할 거 다 했어요! 🎉']);
    expect(await page.locator('.undone-card').count()).toBe(0);
  });
});
