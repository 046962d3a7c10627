// The overlay key in the overlay settings dialog: shows the combination, records
// a new one from the next key press, turns it off, and says when another program
// already holds the one chosen. Outside the desktop shell it is not shown.
import { useEffect, useState } from 'preact/hooks';
import { DEFAULT_OVERLAY_HOTKEY, type OverlayConfig } from '../../model';
import { desktopBridge, type HotkeyReply } from '../bridge';
import { comboFromKeyPress, overlayHotkey } from '../hotkey';
import './HotkeySetting.css';

export const HOTKEY_MESSAGES = {
  taken: '다른 프로그램이 이미 쓰는 조합이에요. 다른 조합을 눌러 주세요.',
  unavailable: '이 환경에서는 전역 단축키를 쓸 수 없어요.',
  refused: 'Ctrl, Alt 또는 Super와 함께 눌러 주세요 (F1~F24는 단독으로도 돼요).',
  overlayOff: '게임 오버레이를 켜면 동작해요.',
} as const;

export interface HotkeySettingProps {
  /** The stored `hotkey` of the overlay configuration. */
  stored: unknown;
  /** Whether the overlay is switched on: only then does the shell hold the key. */
  overlayEnabled: boolean;
  onChange(patch: Partial<OverlayConfig>): void;
}

export function HotkeySetting({ stored, overlayEnabled, onChange }: HotkeySettingProps) {
  const bridge = desktopBridge();
  const usable = bridge?.isDesktop === true && typeof bridge.setOverlayHotkey === 'function';
  const combo = overlayHotkey(stored);
  const [recording, setRecording] = useState(false);
  const [status, setStatus] = useState<HotkeyReply['status'] | 'refused' | undefined>(undefined);

  // Asks the shell to hold the combination shown (at once while the overlay is
  // on) and keeps what that came to; the shell keeps a combination it holds already.
  const hold = (wanted: string) => {
    if (!usable || !overlayEnabled) {
      setStatus(undefined);
      return;
    }
    bridge!.setOverlayHotkey!(wanted).then(
      (reply) => setStatus(reply && typeof reply.status === 'string' ? reply.status : undefined),
      () => setStatus(undefined),
    );
  };
  useEffect(() => hold(combo), [usable, overlayEnabled]);

  if (!usable) return null;

  const pick = (next: string) => {
    setRecording(false);
    onChange({ hotkey: next });
    hold(next);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (!recording) return;
    e.preventDefault();
    e.stopPropagation();
    if (e.code === 'Escape') {
      setRecording(false);
      return;
    }
    const next = comboFromKeyPress(e);
    if (next === undefined) return; // only modifiers so far
    if (next === false) {
      setStatus('refused');
      return;
    }
    pick(next);
  };

  const message =
    status === 'taken' || status === 'unavailable' || status === 'refused'
      ? HOTKEY_MESSAGES[status]
      : !overlayEnabled && combo !== ''
        ? HOTKEY_MESSAGES.overlayOff
        : undefined;
  return (
    <div class="hotkey-setting">
      <div class="setting-row tight">
        <div class="setting-name">오버레이 단축키</div>
        <div class="setting-ctl">
          <button
            type="button"
            class={recording ? 'btn tiny hotkey-combo recording' : 'btn tiny hotkey-combo'}
            onClick={() => {
              setStatus(undefined);
              setRecording(!recording);
            }}
            onKeyDown={onKeyDown}
            onBlur={() => setRecording(false)}
          >
            {recording ? '새 조합을 누르세요…' : combo === '' ? '끔' : combo}
          </button>
          {combo !== DEFAULT_OVERLAY_HOTKEY && (
            <button type="button" class="btn tiny hotkey-default" onClick={() => pick(DEFAULT_OVERLAY_HOTKEY)}>
              기본
            </button>
          )}
          {combo !== '' && (
            <button type="button" class="btn tiny hotkey-off" onClick={() => pick('')}>
              끄기
            </button>
          )}
        </div>
      </div>
      <div class="ov-hint">오버레이 창을 숨기거나 다시 보여줘요 · 게임 포커스는 그대로</div>
      {message && (
        <div class={status ? 'ov-hint hotkey-message error' : 'ov-hint hotkey-message'} role="status">
          {message}
        </div>
      )}
    </div>
  );
}
