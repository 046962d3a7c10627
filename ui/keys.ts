/**
 * Keys for a list of records drawn side by side: the record's id and how many earlier
 * records carry the same id. Unique ids keep one key wherever the record moves (so a
 * reordered card keeps its element and its focus), and records that share an id, as
 * a restored backup may hold, still get keys of their own.
 */
export function keysById(ids: readonly unknown[]): string[] {
  const seen = new Map<string, number>();
  return ids.map((id) => {
    const text = String(id);
    const n = seen.get(text) ?? 0;
    seen.set(text, n + 1);
    return `${text}#${n}`;
  });
}
