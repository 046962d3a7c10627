// @vitest-environment jsdom
// Preact's debug build reports sibling lists with repeated keys, which make it mix up
// or drop the rows of such a list on the next redraw.
import 'preact/debug';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MainScreen } from './MainScreen';

// A restored backup whose characters, tasks, sections and entries repeat their ids.
const CORPUS = resolve(__dirname, '../e2e/hostile/corpus/accepted-duplicate-ids.json');

let reports: string[];
beforeEach(() => {
  localStorage.clear();
  localStorage.setItem('qet-homework-v1', readFileSync(CORPUS, 'utf8'));
  reports = [];
  const keep = (...args: unknown[]) => reports.push(args.map(String).join(' '));
  vi.spyOn(console, 'error').mockImplementation(keep);
  vi.spyOn(console, 'warn').mockImplementation(keep);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const sameKey = () => reports.filter((r) => /same key/i.test(r));
const count = (selector: string) => document.querySelectorAll(selector).length;

describe('lists of records that share an id', () => {
  it('draw every record with keys of their own on every tab', () => {
    render(<MainScreen />);
    expect(count('.char-card')).toBe(2);

    fireEvent.click(screen.getByRole('tab', { name: '🚫 안함' }));
    // Both characters count the shared progress (chaos done): only the first has work
    // left, its repeated raid listed twice.
    expect(count('.undone-homework .undone-card')).toBe(1);
    expect(count('.undone-homework .undone-row')).toBe(2);
    expect(count('.undone-shop .undone-card')).toBe(2);

    fireEvent.click(screen.getByRole('tab', { name: '💰 주간 교환' }));
    expect(count('.shop-card')).toBe(2);
    fireEvent.click(screen.getByRole('button', { name: '🗂 카드 정렬·노출' }));
    expect(count('.shop-visibility .chip')).toBe(2);
    fireEvent.click(screen.getByRole('button', { name: '정렬·노출 편집 완료' }));
    fireEvent.click(screen.getAllByRole('button', { name: '✎ 항목 편집' })[0]);
    // Both sections answer to the id being edited, each with its one entry.
    expect(count('.shop-edit-row')).toBe(2);

    expect(sameKey()).toEqual([]);
  });

  it('stay whole across a redraw that changes one of them', () => {
    render(<MainScreen />);
    fireEvent.click(screen.getByRole('tab', { name: '💰 주간 교환' }));
    const names = () => Array.from(document.querySelectorAll('.shop-card .shop-item-name'), (e) => e.textContent);
    expect(names()).toEqual(['x', 'y일간']);
    fireEvent.click(document.querySelectorAll('.shop-item')[0]);
    expect(names()).toEqual(['x', 'y일간']);
    expect(sameKey()).toEqual([]);
  });
});
