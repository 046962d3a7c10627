// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ToggleSwitch } from './ToggleSwitch';

afterEach(cleanup);

describe('ToggleSwitch', () => {
  it.each([
    { on: true, disabled: false, cls: 'switch on', calls: 1 },
    { on: false, disabled: false, cls: 'switch', calls: 1 },
    { on: true, disabled: true, cls: 'switch on', calls: 0 },
    { on: false, disabled: true, cls: 'switch', calls: 0 },
  ])('on=$on disabled=$disabled shows its state and reports $calls click(s)', ({ on, disabled, cls, calls }) => {
    const click = vi.fn();
    render(<ToggleSwitch on={on} disabled={disabled} onClick={click} title="이름" />);
    const sw = screen.getByRole('switch', { name: '이름' }) as HTMLButtonElement;
    expect(sw.className).toBe(cls);
    expect(sw.getAttribute('aria-checked')).toBe(String(on));
    expect(sw.title).toBe('이름');
    expect(sw.disabled).toBe(disabled);
    fireEvent.click(sw);
    expect(click).toHaveBeenCalledTimes(calls);
    // It keeps no state of its own: the look follows `on` only.
    expect(sw.className).toBe(cls);
  });
});
