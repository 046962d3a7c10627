import { useEffect, useId, useState } from 'preact/hooks';
import { textOf, type OverlayConfig } from '../../model';
import { desktopBridge, type DisplayInfo } from '../bridge';
import type { HotkeyStatus } from '../main-bridge';
import { Modal } from '../Modal';
import { SettingRow } from '../SettingRow';
import { ToggleSwitch } from '../ToggleSwitch';
import { HotkeySetting } from './HotkeySetting';
import { askOverlayStatus, useOverlayStatus, type AskOverlayStatus } from './overlayStatus';
import './OverlaySettingsDialog.css';

/** Preset colours offered for both the text colour and the number colour, in this order. */
export const overlayPalette: readonly string[] = ['#e6e9ef', '#ffffff', '#e8b84b', '#7ee787', '#5a7fff', '#ff7b72', '#000000'];

/** The palette's colours by name, as a screen reader says them. */
export const PALETTE_NAMES: Readonly<Record<string, string>> = {
  '#e6e9ef': '밝은 회색',
  '#ffffff': '흰색',
  '#e8b84b': '금색',
  '#7ee787': '연두색',
  '#5a7fff': '파란색',
  '#ff7b72': '다홍색',
  '#000000': '검은색',
};

/** Shown while the shell says no compositor draws the screen. */
export const NO_COMPOSITOR_NOTE = '컴포지터가 없어 위젯 영역만 표시돼요 · 화면 전체를 덮는 투명 오버레이에는 컴포지터가 필요해요.';

/** Asks the shell of this window directly. */
const askShell: AskOverlayStatus = () => askOverlayStatus(desktopBridge());

const DEFAULT_TEXT_COLOR = '#e6e9ef';
const DEFAULT_NUMBER_COLOR = '#e8b84b';

export interface OverlaySettingsDialogProps {
  config: OverlayConfig;
  onChange(patch: Partial<OverlayConfig>): void;
  onClose(): void;
  /** Whether the overlay is switched on (the overlay key is held only then). */
  overlayEnabled?: boolean;
  /** What the shell answered for the overlay key it was last asked to hold. */
  hotkeyStatus?: HotkeyStatus;
  /**
   * Asks the shell how the overlay stands, when the dialog opens and every few seconds
   * while it is open. The caller that passes it keeps `hotkeyStatus` up to date from
   * the answers; without it the dialog asks the shell itself and shows the key's
   * state from its own answers.
   */
  askStatus?: AskOverlayStatus;
}

type Patch = Partial<OverlayConfig>;

/** A stored colour as the text to compare against the palette: lower case, '' when not a text. */
function colourKey(value: unknown): string {
  return typeof value === 'string' ? value.toLowerCase() : '';
}

/**
 * The value a colour field can show: "#rrggbb" in lower case. Three-digit colours are
 * widened ("#abc" → "#aabbcc"); anything else shows as black, as the field would anyway.
 */
function colourFieldValue(value: unknown): string {
  const text = colourKey(value);
  if (/^#[0-9a-f]{6}$/.test(text)) return text;
  const short = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/.exec(text);
  if (short) return `#${short[1]}${short[1]}${short[2]}${short[2]}${short[3]}${short[3]}`;
  return '#000000';
}

function isDisplay(d: unknown): d is DisplayInfo {
  return typeof d === 'object' && d !== null && typeof (d as DisplayInfo).index === 'number';
}

interface SegOption<V> {
  label: string;
  value: V;
}

function Segmented<V extends string>({
  options,
  current,
  small,
  onPick,
}: {
  options: SegOption<V>[];
  current: unknown;
  small?: boolean;
  onPick(value: V): void;
}) {
  return (
    <div class={small ? 'seg sm' : 'seg'} role="group">
      {options.map((o) => (
        <button
          type="button"
          key={o.value}
          class={current === o.value ? 'on' : undefined}
          aria-pressed={current === o.value}
          onClick={() => onPick(o.value)}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}

function NameToggle({ on, onClick }: { on: boolean; onClick(): void }) {
  return (
    <button type="button" class={on ? 'namebtn on' : 'namebtn'} aria-pressed={on} onClick={onClick}>
      {`이름 ${on ? 'ON' : 'OFF'}`}
    </button>
  );
}

function ColourRow({ name, current, onPick }: { name: string; current: string; onPick(colour: string): void }) {
  const key = current.toLowerCase();
  return (
    <SettingRow tight name={name}>
      <div class="color-row">
        {overlayPalette.map((c) => (
          <button
            type="button"
            key={c}
            class={key === c ? 'swatch on' : 'swatch'}
            style={{ background: c }}
            title={PALETTE_NAMES[c]}
            aria-label={`${name} ${PALETTE_NAMES[c]}`}
            aria-pressed={key === c}
            onClick={() => onPick(c)}
          />
        ))}
        <input
          type="color"
          aria-label={`${name} 색상`}
          value={colourFieldValue(current)}
          onInput={(e) => onPick(e.currentTarget.value.toLowerCase())}
        />
      </div>
    </SettingRow>
  );
}

function Slider({
  label,
  value,
  min,
  max,
  step,
  onPick,
}: {
  label: string;
  value: unknown;
  min: number;
  max: number;
  step: number;
  onPick(n: number): void;
}) {
  return (
    <SettingRow tight name={label}>
      <input
        type="range"
        aria-label={label}
        min={min}
        max={max}
        step={step}
        value={textOf(value)}
        onInput={(e) => {
          const n = Number(e.currentTarget.value);
          if (Number.isFinite(n)) onPick(n);
        }}
      />
    </SettingRow>
  );
}

const LAYOUTS: SegOption<'vertical' | 'horizontal'>[] = [
  { label: '세로', value: 'vertical' },
  { label: '가로', value: 'horizontal' },
];

/** Shapes the overlay widget: every control changes the stored configuration at once. */
export function OverlaySettingsDialog({ config, onChange, onClose, overlayEnabled, hotkeyStatus, askStatus }: OverlaySettingsDialogProps) {
  const [displays, setDisplays] = useState<DisplayInfo[]>([]);
  const titleId = useId();
  const status = useOverlayStatus(askStatus ?? askShell);
  const shellStatus = askStatus ? hotkeyStatus : (status?.hotkey ?? hotkeyStatus);

  // Ask the shell for its monitors once per opening; a failure leaves the list empty.
  useEffect(() => {
    let open = true;
    const bridge = desktopBridge();
    if (bridge && typeof bridge.getDisplays === 'function') {
      try {
        Promise.resolve(bridge.getDisplays()).then(
          (list) => {
            if (open) setDisplays(Array.isArray(list) ? list.filter(isDisplay) : []);
          },
          () => {},
        );
      } catch {
        // no monitors to offer
      }
    }
    return () => {
      open = false;
    };
  }, []);

  const set = (patch: Patch) => onChange(patch);

  const pickDisplay = (index: number) => {
    set({ display: index });
    const bridge = desktopBridge();
    if (bridge && typeof bridge.setOverlayDisplay === 'function') {
      try {
        Promise.resolve(bridge.setOverlayDisplay(index)).catch(() => {});
      } catch {
        // the stored index reaches the shell again from the main screen
      }
    }
  };

  const textColor = typeof config.textColor === 'string' ? config.textColor : '';
  const numberColor = typeof config.numberColor === 'string' && config.numberColor !== '' ? config.numberColor : DEFAULT_NUMBER_COLOR;
  const statLabels = !!config.statLabels;
  const raidsLabel = !!config.raidsLabel;
  const showGold = !!config.showGold;
  const showDaily = !!config.showDaily;
  const showRaids = !!config.showRaids;
  // A stored monitor that is not listed shows no choice, so that every listed one,
  // the first too, can be picked.
  const displayShown = displays.some((d) => d.index === config.display) ? String(config.display) : '';

  return (
    <Modal narrow class="ov-settings" labelledBy={titleId} onClose={onClose}>
      <h2 id={titleId}>🖥 오버레이 설정</h2>
      {status?.compositor === false && (
        <p class="ov-hint ov-note" role="note">
          {NO_COMPOSITOR_NOTE}
        </p>
      )}

      <div class="h3-row">
        <h3>표시 항목</h3>
        <div class="h3-ctl">
          <Segmented small options={LAYOUTS} current={config.layout} onPick={(v) => set({ layout: v })} />
          <NameToggle on={statLabels} onClick={() => set({ statLabels: !statLabels })} />
        </div>
      </div>
      <SettingRow tight name="못번 골드">
        <ToggleSwitch title="못번 골드" on={showGold} onClick={() => set({ showGold: !showGold })} />
      </SettingRow>
      <SettingRow tight name="안 한 일일">
        <ToggleSwitch title="안 한 일일" on={showDaily} onClick={() => set({ showDaily: !showDaily })} />
      </SettingRow>
      <SettingRow tight name="안 한 레이드 수">
        <ToggleSwitch title="안 한 레이드 수" on={showRaids} onClick={() => set({ showRaids: !showRaids })} />
      </SettingRow>

      <div class="h3-row">
        <h3>골드 효율 TOP</h3>
        <div class="h3-ctl">
          <Segmented small options={LAYOUTS} current={config.raidsLayout} onPick={(v) => set({ raidsLayout: v })} />
          <NameToggle on={raidsLabel} onClick={() => set({ raidsLabel: !raidsLabel })} />
        </div>
      </div>
      <p class="ov-hint">‘가로’ = 골드 효율 항목을 한 줄로 가로 나열 · 제목은 오버레이에 표시 안 됨</p>
      <SettingRow tight name="노출 개수">
        <select aria-label="노출 개수" value={textOf(config.topCount)} onChange={(e) => set({ topCount: Number(e.currentTarget.value) })}>
          <option value="0">표시 안 함</option>
          <option value="1">TOP 1</option>
          <option value="2">TOP 2</option>
          <option value="3">TOP 3</option>
        </select>
      </SettingRow>
      <SettingRow tight name="옆에 표기">
        <Segmented
          options={[
            { label: '캐릭명', value: 'name' },
            { label: '레벨', value: 'level' },
          ]}
          current={config.topLabel}
          onPick={(v) => set({ topLabel: v })}
        />
      </SettingRow>

      <h3>배경</h3>
      <SettingRow tight name="배경 모드">
        <Segmented
          options={[
            { label: '투명', value: 'none' },
            { label: '색상', value: 'color' },
          ]}
          current={config.bgMode}
          onPick={(v) => set({ bgMode: v })}
        />
      </SettingRow>
      {config.bgMode === 'color' && (
        <>
          <SettingRow tight name="배경 색상">
            <input
              type="color"
              aria-label="배경 색상"
              value={colourFieldValue(config.bgColor)}
              onInput={(e) => set({ bgColor: e.currentTarget.value.toLowerCase() })}
            />
          </SettingRow>
          <Slider
            label={`투명도 ${textOf(config.bgOpacity)}%`}
            value={config.bgOpacity}
            min={0}
            max={100}
            step={1}
            onPick={(n) => set({ bgOpacity: n })}
          />
        </>
      )}

      <div class="h3-row">
        <h3>색상 / 굵기</h3>
        <div class="h3-ctl">
          <button
            type="button"
            class="namebtn"
            onClick={() => set({ textColor: DEFAULT_TEXT_COLOR, numberColor: DEFAULT_NUMBER_COLOR, textWeight: 400, numberWeight: 700 })}
          >
            기본
          </button>
        </div>
      </div>
      <ColourRow name="글자" current={textColor} onPick={(c) => set({ textColor: c })} />
      <ColourRow name="숫자" current={numberColor} onPick={(c) => set({ numberColor: c })} />
      <Slider
        label={`글자 굵기 ${textOf(config.textWeight)}`}
        value={config.textWeight}
        min={300}
        max={1000}
        step={100}
        onPick={(n) => set({ textWeight: n })}
      />
      <Slider
        label={`숫자 굵기 ${textOf(config.numberWeight)}`}
        value={config.numberWeight}
        min={300}
        max={1000}
        step={100}
        onPick={(n) => set({ numberWeight: n })}
      />

      <h3>위치 / 크기</h3>
      {displays.length > 1 && (
        <SettingRow tight name="모니터">
          <select aria-label="모니터" value={displayShown} onChange={(e) => pickDisplay(Number(e.currentTarget.value))}>
            {displays.map((d) => (
              <option key={d.index} value={String(d.index)}>
                {`모니터 ${Number(d.index) + 1} · ${textOf(d.label)}`}
              </option>
            ))}
          </select>
        </SettingRow>
      )}
      <Slider label={`크기 ${textOf(config.scale)}%`} value={config.scale} min={50} max={200} step={5} onPick={(n) => set({ scale: n })} />
      <Slider label={`가로 X ${textOf(config.posX)}%`} value={config.posX} min={0} max={100} step={1} onPick={(n) => set({ posX: n })} />
      <Slider label={`세로 Y ${textOf(config.posY)}%`} value={config.posY} min={0} max={100} step={1} onPick={(n) => set({ posY: n })} />

      <HotkeySetting
        stored={config.hotkey}
        overlayEnabled={overlayEnabled === true}
        shellStatus={shellStatus}
        xwayland={status?.xwayland === true}
        onChange={onChange}
      />

      <div class="actions">
        <button type="button" class="btn primary" onClick={() => onClose()}>
          닫기
        </button>
      </div>
    </Modal>
  );
}
