import { describe, expect, it } from 'vitest';
import { comboFromKeyPress, isHotkeyCombo, overlayHotkey, type KeyPress } from './hotkey';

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
    [press('KeyA'), false],
    [press('KeyA', 's'), false],
    [press('Escape', 'c'), false],
    [press('Numpad5', 'c'), false],
    [press('F25', 'c'), false],
  ])('%o makes %s', (e, combo) => {
    expect(comboFromKeyPress(e)).toBe(combo);
  });
});

describe('the stored overlay key', () => {
  it.each([
    ['Ctrl+Shift+F10', 'Ctrl+Shift+F10'],
    ['Alt+F4', 'Alt+F4'],
    ['', ''],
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
    for (const ok of ['F1', 'F24', 'Shift+F24', 'Ctrl+Alt+Shift+Super+Delete', 'Super+0']) expect(isHotkeyCombo(ok), ok).toBe(true);
    for (const bad of ['F0', 'F01', 'Ctrl+Ctrl+F1', 'Ctrl++F1', 'Ctrl+', 'Shift+Up', 'Ctrl+a', 'Meta+F1'])
      expect(isHotkeyCombo(bad), bad).toBe(false);
  });
});
