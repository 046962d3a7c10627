// Random version-4 UUIDs for new characters, exchange entries and gold lines.

import type { RandomSource } from './types';

/**
 * A lowercase version-4 UUID from the host's random source (the page's `crypto`).
 * Uses randomUUID where it exists and builds one from getRandomValues otherwise
 * (randomUUID is missing on pages that are not a secure context).
 */
export function newId(c: RandomSource | undefined): string {
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  if (!c || typeof c.getRandomValues !== 'function') throw new Error('no random source for ids');
  const b = c.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40; // version 4
  b[8] = (b[8] & 0x3f) | 0x80; // RFC 4122 variant
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}
