import { describe, expect, it } from 'vitest';
import { comboFromKeyPress, isHotkeyCombo, isReservedHotkey, overlayHotkey, type KeyPress } from './hotkey';

const press = (code: string, mods: string = ''): KeyPress => ({
  code,
  ctrlKey: mods.includes('c'),
  altKey: mods.includes('a'),
  shiftKey: mods.includes('s'),
  metaKey: mods.includes('m'),
});

describe('a key press as the overlay key', () => {
  it.each([
    [press('F10', 'cs'), 'Ctrl+Shift+F10'],
    [press('F10'), 'F10'],
    [press('KeyO', 'ma'), 'Alt+Super+O'],
    [press('Digit7', 'c'), 'Ctrl+7'],
    [press('ArrowUp', 'ca'), 'Ctrl+Alt+Up'],
    [press('PageDown', 'sm'), 'Shift+Super+PageDown'],
    [press('ControlLeft', 'c'), undefined],
    [press('ShiftRight', 's'), undefined],
    [press('MetaLeft', 'm'), undefined],
    [press('KeyA'), { refused: 'form' }],
    [press('KeyA', 's'), { refused: 'form' }],
    [press('Escape', 'c'), { refused: 'form' }],
    [press('Numpad5', 'c'), { refused: 'form' }],
    [press('F25', 'c'), { refused: 'form' }],
    [press('KeyC', 'c'), { refused: 'reserved', combo: 'Ctrl+C' }],
    [press('F4', 'a'), { refused: 'reserved', combo: 'Alt+F4' }],
    [press('ArrowDown', 'a'), { refused: 'reserved', combo: 'Alt+Down' }],
    [press('KeyL', 'm'), { refused: 'reserved', combo: 'Super+L' }],
  ])('%o makes %j', (e, combo) => {
    expect(comboFromKeyPress(e)).toEqual(combo);
  });
});

describe('combinations the desktop itself uses', () => {
  it.each([
    'Ctrl+C',
    'Ctrl+V',
    'Ctrl+X',
    'Ctrl+Z',
    'Ctrl+Y',
    'Ctrl+A',
    'Ctrl+S',
    'Ctrl+Shift+Z',
    'Alt+F4',
    'Alt+Space',
    'Ctrl+Alt+Delete',
    'Super+D',
    'Shift+Super+S',
    'Alt+Left',
  ])('%s is refused', (combo) => {
    expect(isReservedHotkey(combo)).toBe(true);
    expect(isHotkeyCombo(combo)).toBe(false);
  });

  it.each(['Ctrl+Shift+C', 'Ctrl+Alt+C', 'Alt+C', 'Ctrl+F10', 'Alt+F5', 'Ctrl+Super+D', 'Super+F4', 'Ctrl+Alt+Left'])(
    '%s stays free',
    (combo) => {
      expect(isReservedHotkey(combo)).toBe(false);
      expect(isHotkeyCombo(combo)).toBe(true);
    },
  );
});

describe('the stored overlay key', () => {
  it.each([
    ['Ctrl+Shift+F10', 'Ctrl+Shift+F10'],
    ['Alt+F5', 'Alt+F5'],
    ['', ''],
    ['Alt+F4', 'Ctrl+Shift+F10'],
    ['Ctrl+V', 'Ctrl+Shift+F10'],
    ['Shift+Ctrl+F10', 'Ctrl+Shift+F10'],
    ['ctrl+f10', 'Ctrl+Shift+F10'],
    ['A', 'Ctrl+Shift+F10'],
    [5, 'Ctrl+Shift+F10'],
    [null, 'Ctrl+Shift+F10'],
    [undefined, 'Ctrl+Shift+F10'],
  ])('%j is held as %j', (stored, held) => {
    expect(overlayHotkey(stored)).toBe(held);
  });

  it('agrees with the shell on the edges of the form', () => {
    for (const ok of ['F1', 'F24', 'Shift+F24', 'Ctrl+Alt+Shift+Super+Delete', 'Super+F1']) expect(isHotkeyCombo(ok), ok).toBe(true);
    for (const bad of ['F0', 'F01', 'Ctrl+Ctrl+F1', 'Ctrl++F1', 'Ctrl+', 'Shift+Up', 'Ctrl+a', 'Meta+F1'])
      expect(isHotkeyCombo(bad), bad).toBe(false);
  });
});
