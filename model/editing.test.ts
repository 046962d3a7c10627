import { describe, expect, it } from 'vitest';
import { addRequests, amountFromInput, initialLevel, swapRaidTasks, toggleCategory, toggleInList } from './editing';

const R1640 = ['raid:서막 하드', 'raid:베히모스', 'raid:카멘 하드'];
const R1700 = ['raid:지평 1단', 'raid:4막 노말', 'raid:3막 하드'];
const R1740 = ['raid:세르카 나메', 'raid:종막 하드', 'raid:4막 하드'];
const R1750 = ['raid:지평 3단', 'raid:세르카 나메', 'raid:종막 하드'];

describe('initialLevel', () => {
  it.each([
    ['1700', 1700],
    ['  1745 ', 1745],
    ['1700.5', 1700.5],
    ['', 1640],
    ['   ', 1640],
    ['abc', 1640],
    ['0', 1640],
    ['1,700', 1640], // the whole text must be one number
    ['17.00.5', 1640],
    ['0x10', 1640],
    [1720, 1720],
    [undefined, 1640],
    [null, 1640],
  ])('%j starts at %d', (text, want) => {
    expect(initialLevel(text)).toBe(want);
  });
});

describe('swapRaidTasks', () => {
  it.each([
    {
      what: 'swaps the old bracket raids for the new ones, other tasks keep their place',
      chosen: ['chaos', ...R1700, 'milestone'],
      from: 1700,
      to: 1640,
      want: ['chaos', 'milestone', ...R1640],
    },
    {
      what: 'brings back a raid of the new bracket that was switched off',
      chosen: ['chaos', 'raid:세르카 나메'],
      from: 1700,
      to: 1740,
      want: ['chaos', 'raid:세르카 나메', 'raid:종막 하드', 'raid:4막 하드'],
    },
    {
      what: 'keeps a hand-picked raid from another bracket',
      chosen: ['raid:1막 노말', ...R1700],
      from: 1700,
      to: 1750,
      want: ['raid:1막 노말', ...R1750],
    },
    {
      what: 'a level between brackets first drops the raids of the bracket below it',
      chosen: ['guardian', ...R1740, 'kamen'],
      from: 1745,
      to: 1700,
      want: ['guardian', 'kamen', ...R1700],
    },
    {
      what: 'clicking the chosen level moves its raids to the end',
      chosen: [...R1700, 'chaos'],
      from: 1700,
      to: 1700,
      want: ['chaos', ...R1700],
    },
    {
      what: 'a level below the table removes nothing',
      chosen: ['chaos', 'raid:지평 1단'],
      from: 1600,
      to: 1640,
      want: ['chaos', 'raid:지평 1단', ...R1640],
    },
    {
      what: 'shared raids between brackets are swapped once and keep bracket order',
      chosen: [...R1740],
      from: 1740,
      to: 1750,
      want: [...R1750],
    },
  ])('$what', ({ chosen, from, to, want }) => {
    const before = [...chosen];
    expect(swapRaidTasks(chosen, from, to)).toEqual(want);
    expect(chosen).toEqual(before);
  });
});

describe('toggleInList and toggleCategory', () => {
  it('toggleInList removes a present id and appends a missing one', () => {
    expect(toggleInList(['a', 'b', 'c'], 'b')).toEqual(['a', 'c']);
    expect(toggleInList(['a', 'c'], 'b')).toEqual(['a', 'c', 'b']);
  });

  it.each([
    { what: 'adds the missing ones in the given order', bulk: ['x', 'b'], ids: ['a', 'b', 'c'], want: ['x', 'b', 'a', 'c'] },
    { what: 'removes all when all are there', bulk: ['c', 'x', 'a', 'b'], ids: ['a', 'b', 'c'], want: ['x'] },
    { what: 'an empty category adds nothing', bulk: ['x'], ids: [], want: ['x'] },
  ])('toggleCategory $what', ({ bulk, ids, want }) => {
    expect(toggleCategory(bulk, ids)).toEqual(want);
  });
});

describe('small readers', () => {
  it.each([
    ['', 0],
    ['abc', 0],
    ['1500', 1500],
    [' 2.5 ', 2.5],
    ['-300', -300],
  ])('amountFromInput(%j) = %d', (text, want) => {
    expect(amountFromInput(text)).toBe(want);
  });

  it('addRequests lists levels above 0 in gold-table order', () => {
    expect(addRequests({ 1750: 1, 1640: 6, 1700: 0 })).toEqual([
      { level: 1640, count: 6 },
      { level: 1750, count: 1 },
    ]);
    expect(addRequests({})).toEqual([]);
  });
});
