// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ToggleSwitch } from './ToggleSwitch';

afterEach(cleanup);

describe('ToggleSwitch', () => {
  it.each([
    { on: true, disabled: false, calls: 1 },
    { on: false, disabled: false, calls: 1 },
    { on: true, disabled: true, calls: 0 },
    { on: false, disabled: true, calls: 0 },
  ])('on=$on disabled=$disabled shows its state and reports $calls click(s)', ({ on, disabled, calls }) => {
    const click = vi.fn();
    render(<ToggleSwitch on={on} disabled={disabled} onClick={click} title="이름" />);
    const sw = screen.getByRole('switch', { name: '이름' }) as HTMLButtonElement;
    expect(sw.getAttribute('aria-checked')).toBe(String(on));
    expect(sw.title).toBe('이름');
    expect(sw.disabled).toBe(disabled);
    fireEvent.click(sw);
    expect(click).toHaveBeenCalledTimes(calls);
    // It keeps no state of its own: what it says follows `on` only.
    expect(screen.getByRole('switch', { name: '이름' }).getAttribute('aria-checked')).toBe(String(on));
  });
});
