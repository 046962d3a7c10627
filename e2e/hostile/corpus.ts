// The hostile backup files that restoring and reading the stored document must
// survive. Most live as files in corpus/, written by hand so that their bytes are
// exactly the hostile ones (escapes such as \ud800, 1e400, duplicate keys). The
// two big ones (a 20 MB backup, nesting 10,000 levels deep) are generated into a
// temporary directory when a test asks for them.
//
// The expectation of each case:
//  - restore: the file name starts with "accepted-" or "refused-": whether
//    importData takes the file's text as the restore button reads it (UTF-8, a
//    byte-order mark dropped, invalid bytes replaced), and the button says so;
//    "either-" marks the one case whose outcome depends on the engine's stack
//    (a document nested 10,000 deep inside a character: Chromium's V8 writes it
//    back, a Node worker cannot), where both outcomes must be whole; such a case
//    names its outcome in Chromium (`inChromium`), which the browser tests pin;
//  - stored: the same text found under the storage key at start-up is "read"
//    (normalised), "unreadable" (the default document, the text kept aside) or
//    "empty" (the default document, nothing to keep), from stored-expectations.json.
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

export const CORPUS_DIR = resolve(__dirname, 'corpus');
const STORED_EXPECTATIONS = resolve(__dirname, 'stored-expectations.json');

export type RestoreExpectation = 'accepted' | 'refused' | 'either';
export type StoredExpectation = 'read' | 'unreadable' | 'empty' | 'either';

export interface HostileCase {
  name: string;
  path: string;
  restore: RestoreExpectation;
  stored: StoredExpectation;
  /** Only a store with room for it can take the text (a browser's local storage holds about 5 MB). */
  big?: boolean;
  /** Where the outcome depends on the engine: what Chromium does. */
  inChromium?: { restore: 'accepted' | 'refused'; stored: 'read' | 'unreadable' | 'empty' };
}

function restoreOf(name: string): RestoreExpectation {
  if (name.startsWith('accepted-')) return 'accepted';
  if (name.startsWith('refused-')) return 'refused';
  if (name.startsWith('either-')) return 'either';
  throw new Error(`${name}: a hostile case is named accepted-…, refused-… or either-…`);
}

/** The committed corpus files with their expectations. */
export function corpusCases(): HostileCase[] {
  const stored = JSON.parse(readFileSync(STORED_EXPECTATIONS, 'utf8')) as Record<string, StoredExpectation>;
  const files = readdirSync(CORPUS_DIR)
    .filter((f) => f.endsWith('.json'))
    .sort();
  const listed = Object.keys(stored).sort();
  if (JSON.stringify(files) !== JSON.stringify(listed)) {
    throw new Error(`stored-expectations.json does not list exactly the corpus files:\n${files}\n${listed}`);
  }
  return files.map((name) => ({ name, path: join(CORPUS_DIR, name), restore: restoreOf(name), stored: stored[name] }));
}

/** Nesting depth of the deep cases. */
export const DEEP = 10_000;
/** Size of the big cases in bytes (at least). */
export const BIG_BYTES = 20 * 1024 * 1024;

function deepList(depth: number): string {
  return '['.repeat(depth) + ']'.repeat(depth);
}

function deepRecord(depth: number): string {
  return '{"a":'.repeat(depth - 1) + '{}' + '}'.repeat(depth - 1);
}

const CHARACTER = (i: number, extra = '') =>
  `{"id":"big-${i}","name":"캐릭${i}","server":"","cls":"","itemLevel":"1700",` +
  `"enabled":["chaos","guardian","abyss-dungeon","raid:지평 1단","raid:4막 노말"],` +
  `"earnsGold":${i < 6},"visible":true,"collapsed":false,"order":${i}${extra}}`;

/** A well-formed backup of many characters, BIG_BYTES or more in size. */
function bigBackup(): string {
  const parts: string[] = [];
  let size = 0;
  const note = ',"note":"' + '메모'.repeat(100) + '"';
  for (let i = 0; size < BIG_BYTES; i++) {
    const c = CHARACTER(i, note);
    parts.push(c);
    size += Buffer.byteLength(c) + 1;
  }
  return `{"__qetBackup":1,"exportedAt":"2025-01-14T23:00:00.000Z","data":{"characters":[${parts.join(',')}]}}`;
}

/** BIG_BYTES of text that is almost JSON: a backup whose last byte is missing. */
function bigGarbage(): string {
  const text = bigBackup();
  return text.slice(0, text.length - 1);
}

const GENERATED: (Pick<HostileCase, 'name' | 'stored' | 'big' | 'inChromium'> & { make: () => string })[] = [
  { name: 'refused-deep-list.json', stored: 'unreadable', make: () => deepList(DEEP) },
  { name: 'refused-deep-characters.json', stored: 'unreadable', make: () => `{"characters":${deepList(DEEP)}}` },
  {
    name: 'refused-deep-in-progress.json',
    stored: 'unreadable',
    make: () => `{"characters":[${CHARACTER(0)}],"progress":${deepList(DEEP)}}`,
  },
  {
    name: 'accepted-deep-dropped-top-level-field.json',
    stored: 'read',
    make: () => `{"characters":[${CHARACTER(0)}],"deep":${deepRecord(DEEP)}}`,
  },
  {
    name: 'either-deep-field-of-character.json',
    stored: 'either',
    inChromium: { restore: 'accepted', stored: 'read' },
    make: () => `{"characters":[${CHARACTER(0, `,"deep":${deepRecord(DEEP)}`)}]}`,
  },
  { name: 'refused-20mb-backup.json', stored: 'read', big: true, make: bigBackup },
  { name: 'refused-20mb-truncated.json', stored: 'unreadable', big: true, make: bigGarbage },
];

/** Writes the generated cases into `dir` and returns them. */
export function generateCases(dir: string): HostileCase[] {
  return GENERATED.map(({ name, stored, big, inChromium, make }) => {
    const path = join(dir, name);
    writeFileSync(path, make());
    return { name, path, restore: restoreOf(name), stored, big, inChromium };
  });
}

/** A case's text as the restore button reads the file. */
export function restoreText(path: string): string {
  return new TextDecoder('utf-8').decode(readFileSync(path));
}

/** Every case: the committed corpus and the generated ones (written into `dir`). */
export function allCases(dir: string): HostileCase[] {
  return [...corpusCases(), ...generateCases(dir)];
}
