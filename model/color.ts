// Colour helpers for the overlay panel.

function hexPair(pair: string): number {
  const m = /^[0-9a-fA-F]+/.exec(pair);
  return m ? parseInt(m[0], 16) : 0;
}

/**
 * "rgba(R, G, B, A)" from a colour text such as "#0e1117" or "#abc". Pairs
 * without a leading hexadecimal digit count as 0; characters past the sixth
 * are ignored.
 */
export function hexToRgba(hex: string, alpha: number): string {
  let h = String(hex ?? '').replace('#', '');
  if (h.length === 3) h = h[0] + h[0] + h[1] + h[1] + h[2] + h[2];
  const r = hexPair(h.slice(0, 2));
  const g = hexPair(h.slice(2, 4));
  const b = hexPair(h.slice(4, 6));
  return `rgba(${r}, ${g}, ${b}, ${alpha})`;
}
