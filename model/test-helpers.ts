// Shared fixtures for the model's tests.
import type { Character, StateDocument, StorageLike } from './types';

/** In-memory storage that can be told to fail reads or writes, and counts writes. */
export class FakeStorage implements StorageLike {
  readonly data = new Map<string, string>();
  writes: Array<[string, string]> = [];
  failWrites = false;
  /** Fail only writes whose key starts with this prefix. */
  failWritesTo: string | undefined;
  failReads = false;

  constructor(initial: Record<string, string> = {}) {
    for (const [k, v] of Object.entries(initial)) this.data.set(k, v);
  }

  getItem(key: string): string | null {
    if (this.failReads) throw new Error('SecurityError');
    return this.data.has(key) ? this.data.get(key)! : null;
  }

  setItem(key: string, value: string): void {
    if (this.failWrites || (this.failWritesTo !== undefined && key.startsWith(this.failWritesTo))) {
      throw new Error('QuotaExceededError');
    }
    this.writes.push([key, value]);
    this.data.set(key, String(value));
  }
}

/** A focus source that the test fires by hand. */
export class FakeFocus {
  private listeners = new Set<() => void>();
  addEventListener(_type: 'focus', l: () => void): void {
    this.listeners.add(l);
  }
  removeEventListener(_type: 'focus', l: () => void): void {
    this.listeners.delete(l);
  }
  get count(): number {
    return this.listeners.size;
  }
  fire(): void {
    for (const l of Array.from(this.listeners)) l();
  }
}

/** A character with the given fields over plain defaults. */
export function char(id: string, fields: Partial<Character> = {}): Character {
  return {
    id,
    name: id,
    server: '',
    cls: '',
    itemLevel: '',
    enabled: [],
    earnsGold: false,
    visible: true,
    collapsed: false,
    order: 0,
    ...fields,
  };
}

/** Freezes a document all the way down so that any mutation throws. */
export function deepFreeze<T>(value: T): T {
  if (typeof value === 'object' && value !== null && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const v of Object.values(value)) deepFreeze(v);
  }
  return value;
}

/** The UTC instant of a KST wall-clock time. */
export function kst(y: number, mo: number, d: number, h = 0, mi = 0): number {
  return Date.UTC(y, mo - 1, d, h, mi) - 9 * 3_600_000;
}

export type Doc = StateDocument;
