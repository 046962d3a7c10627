import { describe, expect, it, vi } from 'vitest';
import { installDesktopBridge, type DesktopBridge } from './bridge';
import { RESTORE_POINT_MADE, storeDurability } from './durable-bridge';

describe("the store and the shell's durable copy", () => {
  it('the bridge maps the three durable members to their commands', async () => {
    const calls: unknown[][] = [];
    const w = { location: { hash: '' }, __QORVANE_IPC__: { call: (...a: unknown[]) => (calls.push(a), Promise.resolve(null)) } };
    installDesktopBridge(w as never);
    const d = (w as unknown as { desktop: DesktopBridge }).desktop;
    await d.saveDocument!('{"a":1}', 3, { restorePoint: 'reset' });
    await d.saveDocument!('{"a":2}', 4);
    await d.listRestorePoints!();
    await d.readRestorePoint!('x.json');
    expect(calls).toEqual([
      ['save_document', { text: '{"a":1}', save: 3, restorePoint: 'reset' }, undefined],
      ['save_document', { text: '{"a":2}', save: 4 }, undefined],
      ['list_restore_points', {}, undefined],
      ['read_restore_point', { id: 'x.json' }, undefined],
    ]);
  });

  it('none outside the shell, or with a shell that cannot keep a copy', () => {
    expect(storeDurability(undefined, {})).toBeUndefined();
    expect(storeDurability({ isDesktop: true }, {})).toBeUndefined();
  });

  it('takes the copy the shell put into the page and hands saves over without waiting', async () => {
    const saveDocument = vi.fn(() => Promise.reject(new Error('refused')));
    const durable = storeDurability({ saveDocument }, { __QORVANE_DURABLE__: { text: '{"characters":[]}', save: 12 } })!;
    expect(durable.copy).toEqual({ text: '{"characters":[]}', save: 12 });
    durable.sink.save('{"x":1}', 13, { unreadableCopy: true });
    expect(saveDocument).toHaveBeenCalledWith('{"x":1}', 13, { unreadableCopy: true });
    await Promise.resolve(); // the rejection is swallowed, not thrown
    expect(storeDurability({ saveDocument }, { __QORVANE_DURABLE__: 'junk' })!.copy).toBeUndefined();
  });

  it.each([
    { what: 'a kept restore point', extra: { restorePoint: 'reset' as const }, answer: () => Promise.resolve(null), told: 1 },
    { what: 'an ordinary save', extra: {}, answer: () => Promise.resolve(null), told: 0 },
    {
      what: 'a refused restore point',
      extra: { restorePoint: 'import' as const },
      answer: () => Promise.reject(new Error('disk')),
      told: 0,
    },
  ])('tells the page of $what once the shell has answered: $told', async ({ extra, answer, told }) => {
    const win = new EventTarget() as EventTarget & Record<string, unknown>;
    const heard = vi.fn();
    win.addEventListener(RESTORE_POINT_MADE, heard);
    const durable = storeDurability({ saveDocument: vi.fn(answer) }, win)!;
    durable.sink.save('{}', 1, extra);
    expect(heard).not.toHaveBeenCalled();
    await new Promise((r) => setTimeout(r, 0));
    expect(heard).toHaveBeenCalledTimes(told);
  });
});
