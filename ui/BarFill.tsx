import type { JSX } from 'preact';
import { cls } from './cls';

/** The filled part of a progress bar, `pct` (0 to 100) of it; the bar's class gives its look. */
export function BarFill({ pct, class: className }: { pct: number; class: string }) {
  const style = { '--fill': String(pct / 100) } as JSX.CSSProperties;
  return <div class={cls(className, 'bar-fill')} style={style} />;
}
