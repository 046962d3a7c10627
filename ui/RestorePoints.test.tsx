// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { RESTORE_POINT_MADE } from './durable-bridge';
import { POINT_RESTORE_FAILED, POINTS_EMPTY, RestorePoints, restoreQuestion } from './RestorePoints';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const T = (h: number, mi = 0) => Date.UTC(2025, 0, 14, h - 9, mi); // KST wall clock of 2025-01-14

function setup(options: { points?: unknown; text?: unknown; restored?: boolean; confirm?: boolean } = {}) {
  let listing: unknown = options.points ?? [
    { id: 'a.json', time: T(7), reason: 'daily' },
    { id: 'b.json', time: T(9, 30), reason: 'reset' },
    { id: 'c.json', time: T(8), reason: 'remove-character' },
  ];
  const bridge = {
    listRestorePoints: vi.fn(async () => listing),
    readRestorePoint: vi.fn(async (id: string): Promise<unknown> => options.text ?? `{"from":"${id}"}`),
  };
  const onRestore = vi.fn((_text: string) => options.restored ?? true);
  const confirm = vi.spyOn(window, 'confirm').mockReturnValue(options.confirm ?? true);
  const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
  render(<RestorePoints bridge={bridge} onRestore={onRestore} okText="OK!" />);
  return { bridge, onRestore, confirm, alert, setListing: (l: unknown) => (listing = l) };
}

const rows = () =>
  Array.from(document.querySelectorAll('.restore-point')).map(
    (li) => `${li.querySelector('.restore-time')?.textContent} ${li.querySelector('.restore-reason')?.textContent}`,
  );

describe('restore points in the settings dialog', () => {
  it('shows a point made while the list is open, and names each point on its restore button', async () => {
    const s = setup({ points: [{ id: 'a.json', time: T(7), reason: 'daily' }] });
    await waitFor(() => expect(rows()).toHaveLength(1));
    expect(screen.getByRole('button', { name: '2025-01-14 07:00 매일 자동 저장 복원' })).toBeTruthy();
    s.setListing([
      { id: 'a.json', time: T(7), reason: 'daily' },
      { id: 'r.json', time: T(10), reason: 'reset' },
    ]);
    window.dispatchEvent(new Event(RESTORE_POINT_MADE));
    await waitFor(() => expect(rows()).toEqual(['2025-01-14 10:00 초기화 전', '2025-01-14 07:00 매일 자동 저장']));
  });

  it('lists them newest first with time and reason', async () => {
    setup();
    await waitFor(() => expect(rows()).toHaveLength(3));
    expect(rows()).toEqual(['2025-01-14 09:30 초기화 전', '2025-01-14 08:00 캐릭터 삭제 전', '2025-01-14 07:00 매일 자동 저장']);
  });

  it('an empty or broken answer shows that there are none', async () => {
    setup({ points: { not: 'a list' } });
    expect(await screen.findByText(POINTS_EMPTY)).toBeTruthy();
  });

  it('restores after a confirmation, says so and lists again', async () => {
    const s = setup();
    await waitFor(() => expect(rows()).toHaveLength(3));
    s.setListing([{ id: 'd.json', time: T(10), reason: 'restore-point' }]);
    fireEvent.click(document.querySelector('[data-point-id="c.json"] button')!);
    await waitFor(() => expect(s.alert).toHaveBeenCalledWith('OK!'));
    expect(s.confirm).toHaveBeenCalledWith('2025-01-14 08:00 (캐릭터 삭제 전) 상태로 되돌릴까요? 지금 상태도 복원 지점으로 남아요.');
    expect(s.bridge.readRestorePoint).toHaveBeenCalledWith('c.json');
    expect(s.onRestore).toHaveBeenCalledWith('{"from":"c.json"}');
    await waitFor(() => expect(rows()).toEqual(['2025-01-14 10:00 복원 지점 복원 전']));
  });

  it.each([
    ['cancelled', { confirm: false }, false, null],
    ['unreadable point', { text: 42 }, false, POINT_RESTORE_FAILED],
    ['refused by the store', { restored: false }, true, POINT_RESTORE_FAILED],
  ])('%s: nothing restored', async (_what, options, restoreCalled, message) => {
    const s = setup(options);
    await waitFor(() => expect(rows()).toHaveLength(3));
    fireEvent.click(document.querySelector('[data-point-id="a.json"] button')!);
    if (message) await waitFor(() => expect(s.alert).toHaveBeenCalledWith(message));
    else expect(s.alert).not.toHaveBeenCalled();
    expect(s.onRestore).toHaveBeenCalledTimes(restoreCalled ? 1 : 0);
  });

  it('the question names the moment on the game clock', () => {
    expect(restoreQuestion({ id: 'x', time: T(23, 59), reason: 'import' })).toBe(
      '2025-01-14 23:59 (백업 복원 전) 상태로 되돌릴까요? 지금 상태도 복원 지점으로 남아요.',
    );
  });
});
