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

/** A stored number: a finite number as it is; anything else gives the fallback (0 unless told). */
export function finiteOr(v: unknown, fallback = 0): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : fallback;
}

/**
 * A stored setting that should be a number: a finite number, or a text that reads
 * as one (" 50 " is 50); anything else gives the fallback.
 */
export function numberOr(v: unknown, fallback: number): number {
  if (typeof v === 'string' && v.trim() !== '') return finiteOr(Number(v), fallback);
  return finiteOr(v, fallback);
}

/** A stored setting that should be a text: a text as it is; anything else gives the fallback. */
export function textOr(v: unknown, fallback: string): string {
  return typeof v === 'string' ? v : fallback;
}

/** A stored value shown as text: a text as it is, a finite number in decimal, anything else ''. */
export function textOf(v: unknown): string {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  return '';
}

/**
 * A `shop` value that counts as a tick: anything but false, 0, null, "" (or
 * absent). The one rule for ticks: the views, the operations and the rollover
 * all read ticks by it, and a document read in has its ticks written as true.
 */
export function isTick(v: unknown): boolean {
  return !(v === false || v === 0 || v === null || v === '' || v === undefined);
}

/** A stored count as shown: a finite number cut to 0..max; anything else is 0. */
export function cappedCount(v: unknown, max: number): number {
  return Math.min(Math.max(finiteOr(v), 0), max);
}

/** A stored count as a number: anything that is not a finite number counts as 0. */
export function countOf(map: Record<string, unknown> | undefined, key: string): number {
  return finiteOr(own(map, key));
}

function orderKey(r: { order?: unknown }): number {
  return typeof r.order === 'number' && !Number.isNaN(r.order) ? r.order : Infinity;
}

/**
 * Records in display order: by `order` ascending, stably (equal orders keep their
 * sequence), those without a numeric order last.
 */
export function sortedByOrder<T extends { order?: unknown }>(list: readonly T[]): T[] {
  return list
    .map((r, i) => ({ r, i, k: orderKey(r) }))
    .sort((a, b) => (a.k === b.k ? a.i - b.i : a.k < b.k ? -1 : 1))
    .map((e) => e.r);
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
