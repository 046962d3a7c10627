// Load on the real program: 10,000 task clicks dispatched through the interface
// in quick batches end in exactly the document the model computes for the same
// clicks; 1,000 overlay commands fired at once in random order leave the overlay
// as the last switch command says, on the monitor of the last index, and the
// program answering afterwards.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { HomeworkStore, memoryStorage, taskById } from '../../model';
import { Desktop, type Program, SCREEN, waitFor } from './harness';
import { character } from '../support/documents';
import { KEY, plantAndReload, storedText } from './reliability-util';

/** A small deterministic random source (mulberry32). */
function random(seed: number) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const TASKS = ['chaos', 'guardian', 'abyss-dungeon', 'paradise', 'raid:지평 1단', 'raid:4막 노말', 'raid:3막 하드'];
const characters = Array.from({ length: 6 }, (_, i) => character({ id: `load-${i}`, name: `부하${i}`, enabled: TASKS, order: i }));
const CLICKS = 10_000;
const BATCH = 250;

describe('the real program under load', () => {
  let desktop: Desktop;
  let program: Program;

  beforeAll(async () => {
    desktop = await Desktop.start();
    program = await desktop.launch();
    await program.waitPainted();
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
  });

  it(`${CLICKS} task clicks through the interface end in exactly the document the model computes`, async () => {
    await plantAndReload(program, JSON.stringify({ characters }));
    const pairs = await program.eval<[string, string][]>(`
      return [...document.querySelectorAll('.char-card .cc-task')].map((b) => [b.closest('.char-card').dataset.charId, b.dataset.taskId]);`);
    expect(pairs.length).toBe(characters.length * TASKS.length);
    const next = random(20250115);
    const sequence = Array.from({ length: CLICKS }, () => Math.floor(next() * pairs.length));

    // The same clicks on the model, starting from the document the page started on.
    const storage = memoryStorage();
    storage.setItem(KEY, (await storedText(program))!);
    const model = new HomeworkStore({ storage, focusTarget: { addEventListener() {}, removeEventListener() {} } });
    for (const i of sequence) model.toggleTask(pairs[i][0], pairs[i][1]);
    model.dispose();

    for (let start = 0; start < CLICKS; start += BATCH) {
      const batch = sequence.slice(start, start + BATCH);
      // Each batch clicks the buttons as drawn, then lets the page draw a frame.
      const clicked = await program.eval<number>(`
        const batch = ${JSON.stringify(batch)};
        const pairs = ${JSON.stringify(pairs)};
        let n = 0;
        for (const i of batch) {
          const [charId, taskId] = pairs[i];
          const button = document.querySelector('.char-card[data-char-id="' + charId + '"] .cc-task[data-task-id="' + CSS.escape(taskId) + '"]');
          button.click();
          n++;
        }
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        return n;`);
      expect(clicked).toBe(batch.length);
    }
    const stored = JSON.parse((await storedText(program))!);
    expect(stored).toEqual(JSON.parse(JSON.stringify(model.state)));
    // What is drawn agrees with what is stored.
    const drawn = await program.eval<Record<string, string>>(`
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const out = {};
      for (const b of document.querySelectorAll('.char-card[data-char-id="load-0"] .cc-task')) {
        out[b.dataset.taskId] = b.classList.contains('done') ? 'done' : (b.querySelector('.cc-check').textContent || '0');
      }
      return out;`);
    const counts = (model.state.progress['load-0'] ?? {}) as Record<string, number>;
    for (const task of TASKS) {
      const n = counts[task] ?? 0;
      const max = taskById(task)!.maxCount;
      expect([task, drawn[task]]).toEqual([task, n >= max ? 'done' : String(n)]);
    }
  });

  it.each([
    ['ending on switch-off', 1, false],
    ['ending on switch-on', 2, true],
    ['ending on switch-on again', 3, true],
  ])('1,000 overlay commands at once, %s, leave the overlay as the last switch says', async (_what, seed, lastEnabled) => {
    const next = random(seed);
    const commands: [string, Record<string, unknown>][] = [];
    for (let i = 0; i < 999; i++) {
      if (next() < 0.6) commands.push(['set_overlay_enabled', { enabled: next() < 0.5 }]);
      else commands.push(['set_overlay_display', { index: Math.floor(next() * 4) }]);
    }
    // The last switch command decides; a display index may still follow it.
    commands.push(['set_overlay_enabled', { enabled: lastEnabled }]);
    if (next() < 0.5) commands.push(['set_overlay_display', { index: 0 }]);
    const answers = await program.eval<{ ok: number; failed: string[] }>(`
      const commands = ${JSON.stringify(commands)};
      const calls = commands.map(([name, args]) => window.__QORVANE_IPC__.call(name, args));
      const settled = await Promise.allSettled(calls);
      return { ok: settled.filter((s) => s.status === 'fulfilled').length, failed: settled.filter((s) => s.status === 'rejected').map((s) => String(s.reason)) };`);
    expect(answers).toEqual({ ok: commands.length, failed: [] });

    const overlays = async () => (await program.windows()).filter((w) => w.label === 'overlay');
    await waitFor(
      'the overlay to settle',
      async () => (await overlays()).length === (lastEnabled ? 1 : 0) && (!lastEnabled || (await overlays())[0].visible),
    );
    // Every command was answered; what they queued has run too: the overlay stays as it is now.
    await program.settled();
    const windows = await overlays();
    const clients = (await desktop.rootChildren()).filter((w) => w.role === 'overlay' && w.mapped);
    if (lastEnabled) {
      expect(windows).toHaveLength(1);
      expect(windows[0]).toMatchObject({ visible: true, x: 0, y: 0, width: SCREEN.width, height: SCREEN.height });
      expect(clients).toHaveLength(1);
      expect(clients[0]).toMatchObject({ id: windows[0].xid, mapped: true });
      expect(await program.eval<number>(`return document.querySelectorAll('.ov').length;`, 'overlay')).toBe(1);
    } else {
      expect(windows).toEqual([]);
      expect(clients).toEqual([]);
    }
    // Still answering: a command, a page script, the main window.
    expect(await program.call('get_displays', {})).toEqual({ ok: true, value: [{ index: 0, label: '1920×1080 (주)' }] });
    expect(await program.eval(`return document.querySelectorAll('.char-card').length;`)).toBe(characters.length);
    expect(program.running).toBe(true);
  });
});
