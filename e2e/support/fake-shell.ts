// The desktop shell's command object as a page in a plain browser sees it: a
// stand-in for `window.__QORVANE_IPC__` with two monitors, so the desktop-only
// switches are live and the overlay settings show the monitor chooser. Every call
// is recorded in `window.__calls` as [name, args]; commands other than
// get_displays answer null.
import type { BrowserContext } from 'playwright-core';

/** The monitors the stand-in reports: the second one is the primary. */
export const TWO_MONITORS = [
  { index: 0, label: '1920×1080' },
  { index: 1, label: '2560×1440 (주)' },
] as const;

/** Installs the stand-in in every page `context` opens from now on. */
export async function fakeTwoMonitorShell(context: BrowserContext): Promise<void> {
  await context.addInitScript((displays) => {
    const w = window as unknown as Record<string, unknown>;
    const calls: unknown[] = [];
    w.__calls = calls;
    w.__QORVANE_IPC__ = {
      call: (name: string, args: unknown) => {
        calls.push([name, args]);
        return Promise.resolve(name === 'get_displays' ? displays : null);
      },
    };
  }, TWO_MONITORS);
}
