// The stored document in the real program: an unreadable text under the key is
// kept aside and the program starts on the default document (the overlay drawing
// an empty panel meanwhile); a change made through the interface survives a clean
// quit at once, and a SIGKILL of the whole process tree once it is two seconds old.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Desktop, type Program, sleep, waitFor } from './harness';
import { KEY, killTree, oneCharacterDocument, plantAndReload, processTree, quit, sideEntries, start, storedText } from './reliability-util';

const deepInCharacter = (depth: number) =>
  `{"characters":[{"id":"c1","name":"깊음","itemLevel":"1700","enabled":["chaos"],"order":0,"deep":` +
  '{"a":'.repeat(depth) +
  '{}' +
  '}'.repeat(depth) +
  '}]}';

describe('stored data in the real program', () => {
  let desktop: Desktop;
  let program: Program | undefined;

  beforeAll(async () => {
    desktop = await Desktop.start();
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
  });

  it.each([
    ['text that is not JSON', 'garbage \u0000 not json {'],
    ['JSON of the wrong shape', '{"characters": {"c1": {"id": "c1"}}}'],
    ['a character that is not a record', '{"characters": [42]}'],
    ['a list where the document should be', '[{"characters": []}]'],
  ])('%s under the key: the next start shows the default document and keeps the text aside', async (_what, garbage) => {
    program = await start(desktop);
    // The garbage lands in storage while the program runs (as a crash of an older
    // version or a hand edit would leave it); the overlay reads it meanwhile.
    await program.eval(`localStorage.clear(); localStorage.setItem(${JSON.stringify(KEY)}, ${JSON.stringify(garbage)}); return null;`);
    expect((await program.call('set_overlay_enabled', { enabled: true })).ok).toBe(true);
    const panels = await waitFor('the overlay panel', async () => {
      const n = await program!.eval<number>(`return document.querySelectorAll('#root .ov').length;`, 'overlay');
      return n > 0 ? n : undefined;
    });
    expect(panels).toBe(1);
    expect(await storedText(program)).toBe(garbage);
    await sleep(1000);
    await quit(program);

    program = await start(desktop);
    const aside = await sideEntries(program);
    expect(aside.map(([, text]) => text)).toEqual([garbage]);
    const stored = JSON.parse((await storedText(program))!);
    expect(stored.characters).toEqual([]);
    expect(stored.shopSections.length).toBeGreaterThan(0);
    expect(
      await program.eval(
        `return { cards: document.querySelectorAll('.char-card').length, empty: !!document.querySelector('.empty-state') };`,
      ),
    ).toEqual({ cards: 0, empty: true });
    await quit(program);
    program = undefined;
  });

  it('a document nested 10,000 deep inside a character starts the program, never a blank window', async () => {
    program = await start(desktop);
    const text = deepInCharacter(10_000);
    await plantAndReload(program, text);
    const view = await program.eval<{ root: number; cards: number }>(
      `return { root: document.getElementById('root').childElementCount, cards: document.querySelectorAll('.char-card').length };`,
    );
    expect(view.root).toBeGreaterThan(0);
    const aside = await sideEntries(program);
    if (aside.length > 0) {
      // Too deep for this engine to write back: kept aside whole, default document shown.
      expect(aside.map(([, t]) => t)).toEqual([text]);
      expect(view.cards).toBe(0);
    } else {
      expect(view.cards).toBe(1);
      expect(JSON.parse((await storedText(program))!).characters[0].name).toBe('깊음');
    }
    await quit(program);
    program = undefined;
  });

  /** Clicks the chaos task of the one character through the page; resolves with the stored count after it. */
  const clickChaos = (p: Program) =>
    p.eval<number | null>(`
      document.querySelector('.char-card [data-task-id="chaos"]').click();
      const doc = JSON.parse(localStorage.getItem(${JSON.stringify(KEY)}));
      return (doc.progress.c1 || {}).chaos ?? null;`);

  const chaosAfterRestart = async () => {
    program = await start(desktop);
    const doc = JSON.parse((await storedText(program))!);
    return (doc.progress.c1 ?? {}).chaos ?? null;
  };

  it('a task ticked just before a clean quit is there after the restart', async () => {
    program = await start(desktop);
    await plantAndReload(program, oneCharacterDocument());
    await sleep(1000);
    expect(await clickChaos(program)).toBe(1);
    await quit(program);
    expect(await chaosAfterRestart()).toBe(1);
    await quit(program!);
    program = undefined;
  });

  it('a task ticked two seconds before a SIGKILL of the whole process tree survives it', async () => {
    program = await start(desktop);
    await plantAndReload(program, oneCharacterDocument());
    await sleep(1500);
    const before = (JSON.parse((await storedText(program))!).progress.c1 ?? {}).chaos ?? 0;
    const after = await clickChaos(program);
    expect(after).toBe(before + 1);
    await sleep(2000);
    const tree = processTree(program.process.pid);
    // The program, its web process and its network process.
    expect(tree.length).toBeGreaterThanOrEqual(3);
    const killed = await killTree(program);
    expect(killed).toEqual(expect.arrayContaining(tree));
    expect(await chaosAfterRestart()).toBe(after);
    await quit(program!);
    program = undefined;
  });
});
