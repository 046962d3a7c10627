// The global overlay key: its stored form ("Ctrl+Shift+F10", "" for none), its
// default, the combinations it may never be, and how a key press becomes one.
// The shell reads the same form (src/lib/hotkey.cpp) and refuses the same
// combinations.

/** The global key that shows or hides the overlay window, unless the user picks another. */
export const DEFAULT_OVERLAY_HOTKEY = 'Ctrl+Shift+F10';

const NAMED: Record<string, string> = {
  Space: 'Space',
  Insert: 'Insert',
  Delete: 'Delete',
  Home: 'Home',
  End: 'End',
  PageUp: 'PageUp',
  PageDown: 'PageDown',
  ArrowUp: 'Up',
  ArrowDown: 'Down',
  ArrowLeft: 'Left',
  ArrowRight: 'Right',
  Pause: 'Pause',
};

const MODIFIERS = ['Ctrl', 'Alt', 'Shift', 'Super'] as const;

/**
 * Combinations every desktop already gives a meaning (copy, paste, undo, save,
 * close a window, the window menu, lock the screen...). Held as the overlay key
 * they would stop working in every program while the overlay is on.
 */
const RESERVED: ReadonlySet<string> = new Set([
  ...['A', 'C', 'F', 'N', 'O', 'P', 'S', 'T', 'V', 'W', 'X', 'Y', 'Z', 'Insert', 'F4'].map((k) => `Ctrl+${k}`),
  'Ctrl+Shift+Z',
  'Ctrl+Shift+T',
  'Ctrl+Alt+Delete',
  'Alt+F4',
  'Alt+Space',
  // Alt+arrows: back and forward in every browser, and this program's own card moves.
  ...['Up', 'Down', 'Left', 'Right'].map((k) => `Alt+${k}`),
]);

/** Super with a letter, digit, arrow or Space (Shift or not): the desktop's own keys. */
const SUPER_ONLY = /^(Shift\+)?Super\+([A-Z0-9]|Up|Down|Left|Right|Space)$/;

function isFunctionKey(key: string): boolean {
  const m = /^F([1-9][0-9]?)$/.exec(key);
  return m !== null && Number(m[1]) <= 24;
}

/** The key's name in the stored form, from a KeyboardEvent.code; undefined for other keys. */
function keyName(code: string): string | undefined {
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return m[1];
  m = /^Digit([0-9])$/.exec(code);
  if (m) return m[1];
  if (isFunctionKey(code)) return code;
  return NAMED[code];
}

/** Whether a text is written in the stored form (known key, modifiers in order, not a plain key). */
function isWellFormed(text: string): boolean {
  const parts = text.split('+');
  const key = parts.pop()!;
  const known = /^[A-Z0-9]$/.test(key) || isFunctionKey(key) || Object.values(NAMED).includes(key);
  if (!known) return false;
  let next = 0;
  for (const p of parts) {
    const at = MODIFIERS.indexOf(p as (typeof MODIFIERS)[number]);
    if (at < next) return false;
    next = at + 1;
  }
  return isFunctionKey(key) || parts.some((p) => p !== 'Shift');
}

/** Whether a combination in the stored form is one the desktop itself uses. */
export function isReservedHotkey(combo: string): boolean {
  return RESERVED.has(combo) || SUPER_ONLY.test(combo);
}

/** Whether a text is a combination in the stored form that the shell can hold. */
export function isHotkeyCombo(text: unknown): text is string {
  return typeof text === 'string' && isWellFormed(text) && !isReservedHotkey(text);
}

/** The stored key as the shell should hold it: "" for none, the default for an unreadable value. */
export function overlayHotkey(stored: unknown): string {
  if (stored === '') return '';
  return isHotkeyCombo(stored) ? stored : DEFAULT_OVERLAY_HOTKEY;
}

export interface KeyPress {
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

/**
 * What a key press makes: `undefined` while only modifiers are held, the
 * combination when the shell can hold it, or why it cannot: `form` for a plain
 * letter or an unknown key, `reserved` for a combination the desktop uses.
 */
export function comboFromKeyPress(e: KeyPress): string | { refused: 'form' | 'reserved'; combo?: string } | undefined {
  if (/^(Control|Alt|Shift|Meta|OS)(Left|Right)?$/.test(e.code)) return undefined;
  const key = keyName(e.code);
  if (!key) return { refused: 'form' };
  const mods = [e.ctrlKey && 'Ctrl', e.altKey && 'Alt', e.shiftKey && 'Shift', e.metaKey && 'Super'].filter(Boolean);
  const combo = [...mods, key].join('+');
  if (!isWellFormed(combo)) return { refused: 'form' };
  return isReservedHotkey(combo) ? { refused: 'reserved', combo } : combo;
}
