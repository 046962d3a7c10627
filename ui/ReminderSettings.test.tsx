// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultSettings, type Settings } from '../model';
import type { DesktopBridge } from './bridge';
import { AUTOSTART_FAILED, AutostartSetting, ReminderSettings } from './ReminderSettings';

type Win = { desktop?: Partial<DesktopBridge> };

function desktop(extra: Partial<DesktopBridge> = {}) {
  const bridge = { isDesktop: true as const, showReminder: vi.fn(() => Promise.resolve(null)), ...extra };
  (window as unknown as Win).desktop = bridge;
  return bridge;
}

afterEach(() => {
  cleanup();
  delete (window as unknown as Win).desktop;
});

describe('the group 알림', () => {
  it('is not shown in a plain browser', () => {
    render(<ReminderSettings settings={defaultSettings()} onChange={vi.fn()} />);
    render(<AutostartSetting />);
    expect(document.body.textContent).toBe('');
  });

  it('shows both reminders off at 30 minutes by default, and each switch and lead changes only its own kind', () => {
    desktop();
    const onChange = vi.fn();
    const settings: Settings = { ...defaultSettings(), weeklyReminder: true, weeklyReminderLead: 60 };
    render(<ReminderSettings settings={settings} onChange={onChange} />);
    expect(screen.getByRole('heading').textContent).toBe('알림');
    const daily = screen.getByRole('switch', { name: '일일 리셋 전 알림' });
    const weekly = screen.getByRole('switch', { name: '주간 리셋 전 알림' });
    expect([daily.getAttribute('aria-checked'), weekly.getAttribute('aria-checked')]).toEqual(['false', 'true']);
    const dailyLead = screen.getByLabelText<HTMLSelectElement>('일일 리셋 전 알림 시간');
    expect(dailyLead.value).toBe('30');
    expect(screen.getByLabelText<HTMLSelectElement>('주간 리셋 전 알림 시간').value).toBe('60');
    expect(Array.from(dailyLead.options).map((o) => o.textContent)).toEqual(['10분 전', '30분 전', '60분 전']);

    fireEvent.click(daily);
    fireEvent.click(weekly);
    fireEvent.change(dailyLead, { target: { value: '10' } });
    expect(onChange.mock.calls.map((c) => c[0])).toEqual([{ dailyReminder: true }, { weeklyReminder: false }, { dailyReminderLead: 10 }]);
  });
});

describe('로그인 시 자동 실행', () => {
  it('shows the entry as the shell finds it and writes or removes it', async () => {
    let exists = true;
    const bridge = desktop({
      getAutostart: vi.fn(() => Promise.resolve(exists)),
      setAutostart: vi.fn((on: boolean) => Promise.resolve((exists = on))),
    });
    render(<AutostartSetting />);
    const sw = screen.getByRole('switch', { name: '로그인 시 자동 실행' });
    await waitFor(() => expect(sw.getAttribute('aria-checked')).toBe('true'));
    fireEvent.click(sw);
    await waitFor(() => expect(sw.getAttribute('aria-checked')).toBe('false'));
    expect(bridge.setAutostart).toHaveBeenCalledWith(false);
    expect(document.body.textContent).not.toContain(AUTOSTART_FAILED);
  });

  it('says so when the entry could not be written, and shows what is there', async () => {
    desktop({ getAutostart: vi.fn(() => Promise.resolve(false)), setAutostart: vi.fn(() => Promise.resolve(false)) });
    render(<AutostartSetting />);
    const sw = screen.getByRole('switch', { name: '로그인 시 자동 실행' });
    await waitFor(() => expect(sw.hasAttribute('disabled')).toBe(false));
    fireEvent.click(sw);
    await waitFor(() => expect(document.body.textContent).toContain(AUTOSTART_FAILED));
    expect(sw.getAttribute('aria-checked')).toBe('false');
  });
});
