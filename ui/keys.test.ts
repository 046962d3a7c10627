import { describe, expect, it } from 'vitest';
import { keysById } from './keys';

describe('keysById', () => {
  it.each([
    { ids: [], keys: [] },
    { ids: ['a', 'b', 'c'], keys: ['a#0', 'b#0', 'c#0'] },
    // A record keeps its key wherever it moves.
    { ids: ['c', 'a', 'b'], keys: ['c#0', 'a#0', 'b#0'] },
    // Records that share an id are told apart by their turn among them.
    { ids: ['s', 'x', 's', 's'], keys: ['s#0', 'x#0', 's#1', 's#2'] },
  ])('$ids → $keys', ({ ids, keys }) => {
    expect(keysById(ids)).toEqual(keys);
  });
});
