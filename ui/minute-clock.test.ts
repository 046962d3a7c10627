// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MinuteClock } from './minute-clock';

describe('MinuteClock', () => {
  let hidden = false;
  const leaves: (() => void)[] = [];
  const subscribe = (clock: MinuteClock, listener: () => void) => {
    const leave = clock.subscribe(listener);
    leaves.push(leave);
    return leave;
  };
  beforeEach(() => {
    hidden = false;
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    vi.spyOn(document, 'hidden', 'get').mockImplementation(() => hidden);
  });
  afterEach(() => {
    leaves.splice(0).forEach((leave) => leave());
    vi.restoreAllMocks();
    vi.useRealTimers();
  });
  const setHidden = (value: boolean) => {
    hidden = value;
    document.dispatchEvent(new Event('visibilitychange'));
  };

  it('runs one timer for all its readers, only while the page is shown, and tells them at once when it is shown again', () => {
    const clock = new MinuteClock(document);
    const a = vi.fn();
    const b = vi.fn();
    subscribe(clock, a);
    subscribe(clock, b);
    expect(vi.getTimerCount()).toBe(1);
    vi.advanceTimersByTime(120_000);
    expect([a.mock.calls.length, b.mock.calls.length]).toEqual([2, 2]);
    setHidden(true);
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(600_000);
    expect(a).toHaveBeenCalledTimes(2);
    setHidden(false);
    expect([a.mock.calls.length, b.mock.calls.length]).toEqual([3, 3]);
    expect(vi.getTimerCount()).toBe(1);
  });

  it('starts hidden without a timer, and stops altogether when its last reader leaves', () => {
    hidden = true;
    const clock = new MinuteClock(document);
    const a = vi.fn();
    const leaveA = subscribe(clock, a);
    const leaveB = subscribe(clock, vi.fn());
    expect(vi.getTimerCount()).toBe(0);
    setHidden(false);
    expect(vi.getTimerCount()).toBe(1);
    leaveA();
    leaveA(); // leaving twice takes nobody else with it
    expect(vi.getTimerCount()).toBe(1);
    leaveB();
    expect(vi.getTimerCount()).toBe(0);
    setHidden(true);
    setHidden(false);
    expect(vi.getTimerCount()).toBe(0);
    expect(a).toHaveBeenCalledTimes(1);
  });

  it('one listener subscribed twice is told twice, and once after leaving once', () => {
    const clock = new MinuteClock(document);
    const a = vi.fn();
    const leave = subscribe(clock, a);
    subscribe(clock, a);
    vi.advanceTimersByTime(60_000);
    expect(a).toHaveBeenCalledTimes(2);
    leave();
    vi.advanceTimersByTime(60_000);
    expect(a).toHaveBeenCalledTimes(3);
  });
});
