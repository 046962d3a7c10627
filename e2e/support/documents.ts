// Stored documents for the end-to-end tests, as the page keeps them in local
// storage: the key, a full character record, and a document builder. The key is
// written out here rather than taken from the model, so that a change of the key
// (which would lose every player's data) fails these tests.
import type { Character } from '../../model/types';

/** Local-storage key of the document. */
export const KEY = 'qet-homework-v1';

/** Prefix of the keys under which an unreadable stored text is kept aside. */
export const SIDE_PREFIX = `${KEY}.unreadable-`;

/** The fields a test names; the rest of the record takes the defaults of `character`. */
export type CharacterSeed = Pick<Character, 'id' | 'name'> & Partial<Character>;

/**
 * A complete character record: level 1700, chaos and guardian enabled, earning
 * gold, shown, unfolded, first in order; `seed` overrides any of these.
 */
export function character(seed: CharacterSeed): Character {
  return {
    server: '',
    cls: '',
    itemLevel: '1700',
    enabled: ['chaos', 'guardian'],
    earnsGold: true,
    visible: true,
    collapsed: false,
    order: 0,
    ...seed,
  };
}

/** A stored document's fields; characters may be given as seeds. */
export interface DocumentSeed {
  characters?: CharacterSeed[];
  progress?: Record<string, Record<string, unknown>>;
  [field: string]: unknown;
}

/** A stored document as `documentOf` makes it. */
export interface StoredDocument {
  characters: Character[];
  progress: Record<string, Record<string, unknown>>;
  [field: string]: unknown;
}

/**
 * A stored document with the given characters (completed by `character`, and
 * ordered by their position unless they name an order) and an empty progress
 * unless given. Fields left out, the period keys among them, are left out of
 * the document too: the page fills in its defaults and rolls nothing over.
 */
export function documentOf(seed: DocumentSeed = {}): StoredDocument {
  const { characters = [], progress = {}, ...rest } = seed;
  return {
    characters: characters.map((c, i) => character({ order: i, ...c })),
    progress,
    ...rest,
  };
}

/** The text stored under `KEY` for `seed`. */
export const documentText = (seed: DocumentSeed = {}): string => JSON.stringify(documentOf(seed));
