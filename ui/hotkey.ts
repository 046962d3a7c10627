// The global overlay key as the interface handles it: the stored form
// ("Ctrl+Shift+F10", "" for none), read from a key press in the settings.
import { DEFAULT_OVERLAY_HOTKEY } from '../model';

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

/** Whether a text is a combination in the stored form that the shell can hold. */
export function isHotkeyCombo(text: unknown): text is string {
  if (typeof text !== 'string') return false;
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
 * The combination a key press makes: `undefined` while only modifiers are held,
 * `false` for a combination the shell would refuse (a plain letter, an unknown key).
 */
export function comboFromKeyPress(e: KeyPress): string | false | undefined {
  if (/^(Control|Alt|Shift|Meta|OS)(Left|Right)?$/.test(e.code)) return undefined;
  const key = keyName(e.code);
  if (!key) return false;
  const mods = [e.ctrlKey && 'Ctrl', e.altKey && 'Alt', e.shiftKey && 'Shift', e.metaKey && 'Super'].filter(Boolean);
  const combo = [...mods, key].join('+');
  return isHotkeyCombo(combo) ? combo : false;
}
