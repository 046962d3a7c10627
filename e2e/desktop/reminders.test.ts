// Reminders before the resets, shown by a real notification service (dunst) on
// the private session bus. The page's clock is set through the test seam
// (QORVANE_TEST_CLOCK at start, the `clock` op later); dunst runs a script for
// every notification it shows, which writes the summary and body to a file.
// Each case starts its own program on a profile of its own (so no reminder noted
// by another case holds its own back) and counts only the notifications it caused.
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { KEY, documentText } from '../support/documents';
import { desktopForCases } from './cases';
import { type Program, waitFor } from './harness';
import { plantAndReload } from './reliability-util';

/** Every notification carries the product's name (daemons group by it) and the desktop entry. */
const FROM = { app: 'Qorvane', entry: 'com.qet.homework' };
/** The UTC instant of a KST wall-clock time. */
const kst = (y: number, mo: number, d: number, h: number, mi: number) => Date.UTC(y, mo - 1, d, h, mi) - 9 * 3_600_000;
// Wednesday 2025-01-08 05:40 KST: 20 minutes before both resets.
const WED_0540 = kst(2025, 1, 8, 5, 40);

/**
 * A shown notification with the minutes of its head replaced by "N" once they
 * are checked: the time really left, which the page's running clock makes at
 * most `upTo` (the time left at launch), and less than the 30-minute lead.
 */
function withTimeLeft(n: { summary: string; body: string }, upTo: number): { summary: string; body: string } {
  const m = /^(일일|주간) 리셋 (\d+)분 전/.exec(n.body);
  const minutes = m ? Number(m[2]) : NaN;
  return minutes >= 1 && minutes <= upTo ? { ...n, body: n.body.replace(/\d+분 전/, 'N분 전') } : n;
}

/** One character at 1700: its two dailies as given, its three raids undone; both reminders on at 30 minutes. */
function reminderDocument(dailiesDone: boolean): string {
  return documentText({
    characters: [{ id: 'c1', name: '알림캐릭', enabled: ['chaos', 'guardian', 'raid:지평 1단', 'raid:4막 노말', 'raid:3막 하드'] }],
    progress: { c1: dailiesDone ? { chaos: 1, guardian: 1 } : {} },
    settings: { dailyReminder: true, dailyReminderLead: 30, weeklyReminder: true, weeklyReminderLead: 30 },
    dailyKey: '2025-01-07',
    weeklyKey: '2025-01-01',
  });
}

describe('reminders before the resets', () => {
  const cases = desktopForCases();
  let log: string;
  /** How many lines the log held when the running case began: the notifications of the cases before it. */
  let before = 0;

  /** What dunst showed since the running case began: summary and body, and the application name and desktop entry it was given. */
  const shown = (): { summary: string; body: string; app: string; entry: string }[] => logLines().slice(before);
  const logLines = () =>
    existsSync(log)
      ? readFileSync(log, 'utf8')
          .split('\n')
          .filter(Boolean)
          .map((l) => {
            const [summary, body, app, entry] = l.split('\t');
            return { summary, body, app, entry };
          })
      : [];

  /** Starts the program on `profile` with its page's clock at `at`, and waits for the first paint. */
  const launch = async (at: number, profile: Record<string, string>): Promise<Program> => {
    const program = await cases.desktop.launch({ env: { ...profile, QORVANE_TEST_CLOCK: String(at) } });
    cases.program = program;
    await program.waitPainted();
    return program;
  };
  /** Stores a document (keeping every other key) and reloads the page onto it. */
  const storeAndReload = (program: Program, text: string) => plantAndReload(program, text, { keepOthers: true });

  beforeAll(async () => {
    const desktop = cases.desktop;
    log = join(desktop.root, 'notifications.log');
    const script = join(desktop.root, 'log-notification.sh');
    writeFileSync(
      script,
      `#!/bin/sh\nprintf '%s\\t%s\\t%s\\t%s\\n' "$DUNST_SUMMARY" "$DUNST_BODY" "$DUNST_APP_NAME" "$DUNST_DESKTOP_ENTRY" >> '${log}'\n`,
    );
    chmodSync(script, 0o755);
    const config = join(desktop.root, 'config', 'dunst');
    mkdirSync(config, { recursive: true });
    writeFileSync(
      join(config, 'dunstrc'),
      `[global]\n    follow = none\n    origin = top-right\n    mouse_left_click = do_action, close_current\n` +
        `[urgency_low]\n    timeout = 0\n[urgency_normal]\n    timeout = 0\n[urgency_critical]\n    timeout = 0\n` +
        `[log_all]\n    appname = "*"\n    script = ${script}\n`,
    );
    await desktop.spawnTool('dunst', []);
    await waitFor('the notification service', async () => (await desktop.x('dunstctl', ['is-paused'])).trim() === 'false');
  });
  // The previous case's program is stopped by now: its notifications leave the screen (a
  // click goes to this case's own) and are left out of this case's count.
  beforeEach(async () => {
    await cases.desktop.x('dunstctl', ['close-all']);
    before = logLines().length;
  });

  /** A program at Wednesday 05:40 KST on a fresh profile, every daily done: it shows the weekly reminder alone. */
  const weeklyShown = async () => {
    const profile = cases.desktop.freshProfile();
    const program = await launch(WED_0540, profile);
    await storeAndReload(program, reminderDocument(true));
    await waitFor('the weekly reminder', () => shown().length >= 1);
    return { program, profile };
  };
  const WEEKLY = { summary: '⏰ 주간 리셋 알림', body: '주간 리셋 N분 전 · 못번 골드 90,000 G · 안 한 주간 숙제 3개', ...FROM };
  const DAILY = { summary: '⏰ 일일 리셋 알림', body: '일일 리셋 N분 전 · 안 한 일일 숙제 2개', ...FROM };

  it('shows the weekly reminder with what is left, and no daily one when every daily is done', async () => {
    await weeklyShown();
    // Both kinds are looked at in one pass, daily first: a daily one would be there already.
    expect(shown().map((n) => withTimeLeft(n, 20))).toEqual([WEEKLY]);
  });

  it('a click on it shows the hidden main window on the undone tab', async () => {
    const { program } = await weeklyShown();
    expect(shown().map((n) => withTimeLeft(n, 20))).toEqual([WEEKLY]);
    await program.requestClose();
    await waitFor('the main window to hide', async () => (await program.window('main'))?.visible === false);
    expect(await program.eval<string>(`return document.querySelector('.tab.active').textContent;`)).toBe('⚔️ 숙제');
    await cases.desktop.x('dunstctl', ['action', '0']);
    await waitFor('the main window to show', async () => (await program.window('main'))?.visible);
    await waitFor(
      'the undone tab',
      async () => (await program.eval<string>(`return document.querySelector('.tab.active').textContent;`)) === '🚫 안함',
    );
  });

  it('is not shown again after a restart inside the same lead window; a daily left then is', async () => {
    const { program, profile } = await weeklyShown();
    await program.tray('menu-quit');
    expect(await program.process.waitExit(15_000)).toEqual({ code: 0, signal: null });
    await program.stop();
    cases.program = undefined;
    const restarted = await launch(kst(2025, 1, 8, 5, 45), profile);
    // The started page looked and found the week reminded already; a daily left now is due.
    await storeAndReload(restarted, reminderDocument(false));
    await waitFor('the daily reminder', () => shown().length >= 2);
    expect(shown().map((n, i) => withTimeLeft(n, i === 0 ? 20 : 15))).toEqual([WEEKLY, DAILY]);
  });

  it('says nothing for a reset the clock has passed, and reminds of the next one', async () => {
    // An hour before both resets, outside either lead window: nothing is due yet.
    const program = await launch(kst(2025, 1, 8, 5, 0), cases.desktop.freshProfile());
    await storeAndReload(program, reminderDocument(false));
    // As after a sleep through the reset: the page wakes at 06:10, rolls over, and is outside every lead window.
    await program.request('clock', { at: kst(2025, 1, 8, 6, 10) });
    await waitFor(
      'the rollover',
      async () =>
        (await program.eval<string>(`return JSON.parse(localStorage.getItem(${JSON.stringify(KEY)})).dailyKey;`)) === '2025-01-08',
    );
    await program.request('clock', { at: kst(2025, 1, 9, 5, 35) });
    await waitFor('the next daily reminder', () => shown().length >= 1);
    // Notifications come in the order they are sent: one for the passed resets would stand first.
    expect(shown().map((n) => withTimeLeft(n, 25))).toEqual([DAILY]);
  });
});
