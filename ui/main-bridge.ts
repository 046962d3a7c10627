// Keeps the desktop shell told of what it acts on: close to tray, overlay on or
// off, the overlay's monitor, and the overlay key. The page sends these from here
// only.
import type { DesktopBridge, HotkeyReply } from './bridge';

export interface ShellSettings {
  minimizeToTray: boolean;
  overlayEnabled: boolean;
  display: number;
}

type Member = 'setTrayEnabled' | 'setOverlayEnabled' | 'setOverlayDisplay';

/** Calls one bridge member if it exists; never waits, never lets a failure out. */
function fire(bridge: Partial<DesktopBridge> | undefined, member: Member, arg: boolean | number): void {
  const fn = bridge?.[member] as ((a: boolean | number) => unknown) | undefined;
  if (typeof fn !== 'function') return;
  try {
    const result = fn.call(bridge, arg) as { then?: unknown } | undefined;
    if (result && typeof result.then === 'function') {
      (result as Promise<unknown>).then(undefined, () => {});
    }
  } catch {
    // The shell's answer is never shown; a failed call changes nothing here.
  }
}

/**
 * Sends what changed between `prev` (undefined at the first drawing: everything)
 * and `next`, in this order: tray, overlay on/off, overlay monitor. The monitor is
 * sent again whenever the overlay is switched, so a freshly opened overlay window
 * lands on the chosen monitor.
 */
export function syncShellSettings(bridge: Partial<DesktopBridge> | undefined, prev: ShellSettings | undefined, next: ShellSettings): void {
  if (!bridge) return;
  if (!prev || prev.minimizeToTray !== next.minimizeToTray) fire(bridge, 'setTrayEnabled', next.minimizeToTray);
  const overlaySwitched = !prev || prev.overlayEnabled !== next.overlayEnabled;
  if (overlaySwitched) fire(bridge, 'setOverlayEnabled', next.overlayEnabled);
  if (overlaySwitched || prev.display !== next.display) fire(bridge, 'setOverlayDisplay', next.display);
}

/** What holding the overlay key came to, as the shell answered. */
export type HotkeyStatus = HotkeyReply['status'];

const HOTKEY_STATUSES: readonly string[] = ['ok', 'off', 'taken', 'unavailable'];

/**
 * Asks the shell to hold `combo` as the overlay key ("" for none) and resolves to
 * its answer; undefined without a shell that holds keys, on a failed call or an
 * answer that is not one of the known ones. Never rejects.
 */
export async function holdOverlayHotkey(bridge: Partial<DesktopBridge> | undefined, combo: string): Promise<HotkeyStatus | undefined> {
  if (typeof bridge?.setOverlayHotkey !== 'function') return undefined;
  try {
    const reply: unknown = await bridge.setOverlayHotkey(combo);
    const status = typeof reply === 'object' && reply !== null ? (reply as { status?: unknown }).status : undefined;
    return typeof status === 'string' && HOTKEY_STATUSES.includes(status) ? (status as HotkeyStatus) : undefined;
  } catch {
    return undefined;
  }
}
