// Small helpers for working with plain JSON records safely.

export type Rec = Record<string, unknown>;

/** A plain JSON object (not null, not a list). */
export function isRecord(v: unknown): v is Rec {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** The value stored under a key of a map, ignoring anything inherited. */
export function own<T>(map: Record<string, T> | undefined, key: string): T | undefined {
  return map !== undefined && Object.prototype.hasOwnProperty.call(map, key) ? map[key] : undefined;
}

/** Sets a key as an own property, also for keys such as "__proto__". */
export function setOwn<T>(map: Record<string, T>, key: string, value: T): void {
  Object.defineProperty(map, key, { value, enumerable: true, writable: true, configurable: true });
}

/** A stored count as a number: anything that is not a finite number counts as 0. */
export function countOf(map: Record<string, unknown> | undefined, key: string): number {
  const v = own(map, key);
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
}

/** A copy of a map without one key. */
export function without<T>(map: Record<string, T>, key: string): Record<string, T> {
  const out: Record<string, T> = {};
  for (const k of Object.keys(map)) if (k !== key) setOwn(out, k, map[k]);
  return out;
}

/** A copy of a map with one key set. */
export function withEntry<T>(map: Record<string, T>, key: string, value: T): Record<string, T> {
  const out: Record<string, T> = {};
  for (const k of Object.keys(map)) setOwn(out, k, map[k]);
  setOwn(out, key, value);
  return out;
}

/**
 * A copy of a record with the listed fields first, in the listed order (those
 * present), followed by every other field in its stored order.
 */
export function ordered<T>(rec: Rec, fields: readonly string[]): T {
  const out: Rec = {};
  for (const f of fields) if (Object.prototype.hasOwnProperty.call(rec, f)) setOwn(out, f, rec[f]);
  for (const k of Object.keys(rec)) if (!fields.includes(k)) setOwn(out, k, rec[k]);
  return out as T;
}
