// What the page hands to the homework model, which touches no host globals itself.
import type { StorageLike } from '../model';

/** The page's local storage, or undefined where it is missing or access to it is refused. */
export function hostStorage(): StorageLike | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    // Some browsers throw on access when storage is disabled.
    return undefined;
  }
}
