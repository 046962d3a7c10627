import { useEffect, useState } from 'preact/hooks';

const MINUTE_MS = 60_000;

/**
 * The one minute timer behind the page's readings of the clock (the reset
 * countdowns, whether the game day is a weekend day). It runs only while the page
 * is shown and has readers; when the page is shown again every reader hears of it
 * at once.
 */
export class MinuteClock {
  private readonly listeners = new Set<() => void>();
  private timer: ReturnType<typeof setInterval> | undefined;

  constructor(private readonly page: Document) {}

  subscribe(listener: () => void): () => void {
    const entry = () => listener();
    this.listeners.add(entry);
    if (this.listeners.size === 1) {
      this.page.addEventListener('visibilitychange', this.onVisibility);
      this.follow();
    }
    return () => {
      if (!this.listeners.delete(entry) || this.listeners.size > 0) return;
      this.stop();
      this.page.removeEventListener('visibilitychange', this.onVisibility);
    };
  }

  private stop(): void {
    clearInterval(this.timer);
    this.timer = undefined;
  }

  private follow(): void {
    this.stop();
    if (!this.page.hidden) this.timer = setInterval(this.tell, MINUTE_MS);
  }

  private readonly onVisibility = () => {
    this.follow();
    if (!this.page.hidden) this.tell();
  };

  private readonly tell = () => {
    for (const listener of Array.from(this.listeners)) listener();
  };
}

/**
 * Draws the calling view again when `read()` gives another value than at its last
 * check, looked at on each of the clock's minutes. The view still reads the clock
 * itself when drawn; this only wakes it when what it shows has moved, so a minute
 * passing redraws the countdowns and leaves the rest of the screen alone.
 */
export function useClockRedraw<T>(clock: MinuteClock, read: () => T): void {
  const [, setReading] = useState(read);
  useEffect(() => {
    const check = () => setReading(() => read());
    check();
    return clock.subscribe(check);
    // `read` is a pure reading of the clock, the same for the view's whole life.
  }, [clock]);
}
