// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AddCharactersDialog } from './AddCharactersDialog';

let alertSpy: ReturnType<typeof vi.fn>;
beforeEach(() => {
  alertSpy = vi.fn();
  window.alert = alertSpy as unknown as typeof window.alert;
});
afterEach(() => cleanup());

function setup() {
  const onClose = vi.fn();
  const onAdd = vi.fn();
  render(<AddCharactersDialog onClose={onClose} onAdd={onAdd} />);
  return { onClose, onAdd };
}

const chooser = (level: number) => document.querySelector(`.level-row[data-level="${level}"] select`) as HTMLSelectElement;
const choose = (level: number, count: number) => fireEvent.change(chooser(level), { target: { value: String(count) } });
const primary = () => document.querySelector('.actions .btn.primary') as HTMLButtonElement;

/** A click on a backdrop as a pointer makes it: pressed and released there. */
function clickBackdrop(el: Element) {
  fireEvent.mouseDown(el);
  fireEvent.mouseUp(el);
  fireEvent.click(el);
}

describe('AddCharactersDialog', () => {
  it('lists the eleven gold-table levels in order with raid names, total gold and 0..6 choices', () => {
    setup();
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('캐릭터 추가');
    // The dialog is named by that heading.
    expect(screen.getByRole('dialog', { name: '캐릭터 추가' }).getAttribute('aria-modal')).toBe('true');
    expect(document.querySelector('.hint')!.textContent).toBe(
      '레벨 옆 수량을 고르면 한 번에 여러 캐릭터가 추가됩니다. 각 레벨의 상위 3개 레이드가 주간 숙제로 자동 등록됩니다.',
    );
    const rows = Array.from(document.querySelectorAll('.level-row')).map((r) => [
      r.querySelector('.lr-level')!.textContent,
      r.querySelector('.lr-raids')!.textContent,
      r.querySelector('.lr-gold')!.textContent,
    ]);
    expect(rows).toEqual([
      ['1640', '서막 하드 · 베히모스 · 카멘 하드', '22,400 G'],
      ['1660', '1막 노말 · 서막 하드 · 베히모스', '25,900 G'],
      ['1670', '2막 노말 · 1막 노말 · 서막 하드', '35,200 G'],
      ['1680', '3막 노말 · 2막 노말 · 1막 하드', '55,500 G'],
      ['1690', '3막 노말 · 2막 하드 · 1막 하드', '62,000 G'],
      ['1700', '지평 1단 · 4막 노말 · 3막 하드', '90,000 G'],
      ['1710', '세르카 노말 · 종막 노말 · 4막 노말', '108,000 G'],
      ['1720', '지평 2단 · 4막 하드 · 종막 노말', '122,000 G'],
      ['1730', '세르카 하드 · 종막 하드 · 4막 하드', '138,000 G'],
      ['1740', '세르카 나메 · 종막 하드 · 4막 하드', '148,000 G'],
      ['1750', '지평 3단 · 세르카 나메 · 종막 하드', '156,000 G'],
    ]);
    const options = Array.from(chooser(1640).options).map((o) => [o.value, o.textContent]);
    expect(options).toEqual([0, 1, 2, 3, 4, 5, 6].map((n) => [String(n), `${n}개`]));
    expect(chooser(1640).value).toBe('0');
  });

  it('refuses an empty choice with a message box and stays open', () => {
    const { onAdd, onClose } = setup();
    expect(primary().textContent).toBe('추가');
    fireEvent.click(primary());
    expect(alertSpy).toHaveBeenCalledWith('추가할 캐릭터 수를 선택하세요.');
    expect(onAdd).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    expect(document.querySelector('.level-row')).not.toBeNull();
  });

  it('counts the chosen characters and passes the levels in table order', () => {
    const { onAdd } = setup();
    choose(1750, 1);
    choose(1640, 6);
    expect(primary().textContent).toBe('7개 캐릭터 추가');
    choose(1700, 2);
    choose(1700, 0);
    expect(primary().textContent).toBe('7개 캐릭터 추가');
    fireEvent.click(primary());
    expect(alertSpy).not.toHaveBeenCalled();
    expect(onAdd).toHaveBeenCalledWith([
      { level: 1640, count: 6 },
      { level: 1750, count: 1 },
    ]);
  });

  it('cancel and the backdrop close without adding', () => {
    const { onAdd, onClose } = setup();
    choose(1700, 3);
    fireEvent.click(screen.getByRole('button', { name: '취소' }));
    fireEvent.click(document.querySelector('.modal')!);
    expect(onClose).toHaveBeenCalledTimes(1);
    clickBackdrop(document.querySelector('.modal-backdrop')!);
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(onAdd).not.toHaveBeenCalled();
  });
});
