// The stored document in the real program: an unreadable text under the key is
// kept aside and the program starts on the default document (the overlay drawing
// an empty panel meanwhile); a document nested 10,000 deep is read and shown.
// How a change survives the program's end is in durability.test.ts.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Desktop, type Program, waitFor } from './harness';
import { KEY, localStorageHolds, plantAndReload, quit, sideEntries, start, storedText } from './reliability-util';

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
    await waitFor('local storage on disk to hold the text', () => localStorageHolds(desktop, garbage));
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

  it('a document nested 10,000 deep inside a character starts the program on it, never a blank window', async () => {
    program = await start(desktop);
    const text = deepInCharacter(10_000);
    await plantAndReload(program, text);
    const view = await program.eval<{ root: number; cards: number }>(
      `return { root: document.getElementById('root').childElementCount, cards: document.querySelectorAll('.char-card').length };`,
    );
    expect(view.root).toBeGreaterThan(0);
    // This engine writes the document back whole: the character is shown and nothing is kept aside.
    expect(await sideEntries(program)).toEqual([]);
    expect(view.cards).toBe(1);
    expect(JSON.parse((await storedText(program))!).characters[0].name).toBe('깊음');
    await quit(program);
    program = undefined;
  });
});
