// What the shell says of the overlay while its settings are open: whether a
// compositor draws the screen, what holding the overlay key came to, and whether
// the program runs on XWayland. The settings ask when they open and again every
// few seconds while they stay open (asking also makes the shell try a taken key
// again), one question at a time; any failure or odd answer counts as unknown.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { DesktopBridge, OverlayStatus } from '../bridge';

/** How long the open overlay settings wait after an answer before asking again. */
export const OVERLAY_STATUS_INTERVAL_MS = 3000;

const HOTKEY_STATUSES: readonly string[] = ['ok', 'off', 'taken', 'unavailable'];

/**
 * The shell's answer as a status, or undefined when it is not exactly one: an object
 * whose `compositor` and `xwayland` are booleans and whose `hotkey` is one of the
 * known key states. Members beyond these are ignored.
 */
export function decodeOverlayStatus(answer: unknown): OverlayStatus | undefined {
  if (typeof answer !== 'object' || answer === null || Array.isArray(answer)) return undefined;
  const { compositor, hotkey, xwayland } = answer as Record<string, unknown>;
  if (typeof compositor !== 'boolean' || typeof xwayland !== 'boolean') return undefined;
  if (typeof hotkey !== 'string' || !HOTKEY_STATUSES.includes(hotkey)) return undefined;
  return { compositor, hotkey: hotkey as OverlayStatus['hotkey'], xwayland };
}

/**
 * Asks the shell once. Undefined without a shell that answers this, on a failed call
 * or an answer that does not decode. Never rejects.
 */
export async function askOverlayStatus(bridge: Partial<DesktopBridge> | undefined): Promise<OverlayStatus | undefined> {
  if (typeof bridge?.getOverlayStatus !== 'function') return undefined;
  try {
    return decodeOverlayStatus(await bridge.getOverlayStatus());
  } catch {
    return undefined;
  }
}

function sameStatus(a: OverlayStatus | undefined, b: OverlayStatus | undefined): boolean {
  if (a === undefined || b === undefined) return a === b;
  return a.compositor === b.compositor && a.hotkey === b.hotkey && a.xwayland === b.xwayland;
}

/** One question to the shell; undefined stands for "not known". Never rejects. */
export type AskOverlayStatus = () => Promise<OverlayStatus | undefined>;

/**
 * The shell's latest answer while the calling view is drawn: asked at once, then
 * `intervalMs` after each answer, so questions never overlap. Undefined until an
 * answer comes and after one that failed; `ask` undefined asks nothing. Stops when
 * the view goes; an answer arriving after that is dropped.
 */
export function useOverlayStatus(
  ask: AskOverlayStatus | undefined,
  intervalMs: number = OVERLAY_STATUS_INTERVAL_MS,
): OverlayStatus | undefined {
  const [status, setStatus] = useState<OverlayStatus | undefined>(undefined);
  // The latest `ask` is used at each round: a caller's new function does not start the rounds over.
  const latestAsk = useRef(ask);
  latestAsk.current = ask;
  const asking = ask !== undefined;
  useEffect(() => {
    if (!asking) return undefined;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const round = () => {
      timer = undefined;
      let asked: Promise<OverlayStatus | undefined>;
      try {
        asked = Promise.resolve(latestAsk.current?.());
      } catch {
        asked = Promise.resolve(undefined);
      }
      asked
        .catch(() => undefined)
        .then((answer) => {
          if (!live) return;
          setStatus((shown) => (sameStatus(shown, answer) ? shown : answer));
          timer = setTimeout(round, intervalMs);
        });
    };
    round();
    return () => {
      live = false;
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [asking, intervalMs]);
  return status;
}
