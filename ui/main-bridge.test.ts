import { describe, expect, it } from 'vitest';
import type { DesktopBridge } from './bridge';
import { syncShellSettings, type ShellSettings } from './main-bridge';

function fakeBridge(answer: (name: string) => unknown = () => Promise.resolve(null)) {
  const calls: [string, unknown][] = [];
  const member = (name: string) => (arg: unknown) => {
    calls.push([name, arg]);
    return answer(name);
  };
  const bridge = {
    isDesktop: true,
    setTrayEnabled: member('setTrayEnabled'),
    setOverlayEnabled: member('setOverlayEnabled'),
    setOverlayDisplay: member('setOverlayDisplay'),
  } as unknown as DesktopBridge;
  return { bridge, calls };
}

const base: ShellSettings = { minimizeToTray: true, overlayEnabled: false, display: 0 };

describe('syncShellSettings', () => {
  it.each<{ what: string; prev: ShellSettings | undefined; next: ShellSettings; want: [string, unknown][] }>([
    {
      what: 'first drawing sends all three in order',
      prev: undefined,
      next: base,
      want: [
        ['setTrayEnabled', true],
        ['setOverlayEnabled', false],
        ['setOverlayDisplay', 0],
      ],
    },
    { what: 'nothing changed sends nothing', prev: base, next: { ...base }, want: [] },
    { what: 'tray change sends only the tray', prev: base, next: { ...base, minimizeToTray: false }, want: [['setTrayEnabled', false]] },
    {
      what: 'overlay switch sends the switch before the monitor',
      prev: base,
      next: { ...base, overlayEnabled: true },
      want: [
        ['setOverlayEnabled', true],
        ['setOverlayDisplay', 0],
      ],
    },
    { what: 'monitor change sends only the monitor', prev: base, next: { ...base, display: 2 }, want: [['setOverlayDisplay', 2]] },
    {
      what: 'a restore changing all three sends them in table order',
      prev: base,
      next: { minimizeToTray: false, overlayEnabled: true, display: 1 },
      want: [
        ['setTrayEnabled', false],
        ['setOverlayEnabled', true],
        ['setOverlayDisplay', 1],
      ],
    },
  ])('$what', ({ prev, next, want }) => {
    const { bridge, calls } = fakeBridge();
    syncShellSettings(bridge, prev, next);
    expect(calls).toEqual(want);
  });

  it('does nothing without a bridge and skips missing members', () => {
    expect(() => syncShellSettings(undefined, undefined, base)).not.toThrow();
    const calls: unknown[] = [];
    const partial = { isDesktop: true, setOverlayDisplay: (i: number) => (calls.push(i), Promise.resolve(null)) };
    syncShellSettings(partial as unknown as DesktopBridge, undefined, { ...base, display: 3 });
    expect(calls).toEqual([3]);
  });

  it('never waits for answers and swallows rejections and throws', async () => {
    const { bridge, calls } = fakeBridge((name) => {
      if (name === 'setTrayEnabled') throw new Error('sync failure');
      if (name === 'setOverlayEnabled') return Promise.reject(new Error('shell said no'));
      return new Promise(() => {}); // never answers
    });
    let unhandled = 0;
    const onUnhandled = () => unhandled++;
    process.on('unhandledRejection', onUnhandled);
    try {
      syncShellSettings(bridge, undefined, base);
      expect(calls.map((c) => c[0])).toEqual(['setTrayEnabled', 'setOverlayEnabled', 'setOverlayDisplay']);
      await new Promise((r) => setTimeout(r, 20));
      expect(unhandled).toBe(0);
    } finally {
      process.off('unhandledRejection', onUnhandled);
    }
  });
});
