import { useEffect, useState } from 'preact/hooks';
import type { JSX } from 'preact';
import {
  STORAGE_KEY,
  computeUnearnedGold,
  countUndoneDaily,
  defaultOverlayConfig,
  formatGold,
  hexToRgba,
} from '../../model';
import type { Character, OverlayConfig, UnearnedGold } from '../../model';
import './overlay.css';

// The overlay window's whole interface: one small panel with the unearned gold, the
// undone dailies and raids, and the best-paying undone raids. It only ever reads the
// stored document; the main window is its sole writer.

/** How often the stored document is read again, in milliseconds. */
export const OVERLAY_READ_INTERVAL_MS = 2000;

const SHADOW = '0 6px 20px rgba(0,0,0,0.5)';

type Json = Record<string, unknown>;

function isRecord(v: unknown): v is Json {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/**
 * The stored document as parsed JSON, or null when there is none, it is empty, the
 * storage cannot be read or the text is not JSON. No normalising: the value is as stored.
 */
export function readStoredDocument(storage?: Pick<Storage, 'getItem'> | null): unknown {
  try {
    const store = storage === undefined ? globalThis.localStorage : storage;
    if (!store) return null;
    const text = store.getItem(STORAGE_KEY);
    if (text === null || text === '') return null;
    return JSON.parse(text);
  } catch {
    return null;
  }
}

/** A number from a stored value: numbers and numeric texts; anything else gives the fallback. */
function num(v: unknown, fallback: number): number {
  if (typeof v === 'number' && Number.isFinite(v)) return v;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v);
    if (Number.isFinite(n)) return n;
  }
  return fallback;
}

function str(v: unknown, fallback: string): string {
  return typeof v === 'string' ? v : fallback;
}

/** The default configuration overlaid field by field with the stored `settings.overlay`. */
export function effectiveOverlayConfig(doc: unknown): OverlayConfig {
  const base = defaultOverlayConfig();
  const settings = isRecord(doc) ? doc.settings : undefined;
  const stored = isRecord(settings) ? settings.overlay : undefined;
  return isRecord(stored) ? ({ ...base, ...stored } as OverlayConfig) : base;
}

/** Stroke width in pixels added to a weight above 700: 0.3 per 100. */
function strokeFor(weight: number): number {
  return (Math.max(0, weight - 700) * 3) / 1000;
}

function panelColour(cfg: OverlayConfig, defaults: OverlayConfig): string {
  const alpha = num(cfg.bgOpacity, defaults.bgOpacity) / 100;
  try {
    return hexToRgba(str(cfg.bgColor, defaults.bgColor), alpha);
  } catch {
    return hexToRgba(defaults.bgColor, alpha);
  }
}

/** The panel's inline style: placement, scale, background, colours and the weight rule. */
export function panelStyle(cfg: OverlayConfig): Record<string, string> {
  const defaults = defaultOverlayConfig();
  const posX = num(cfg.posX, defaults.posX);
  const posY = num(cfg.posY, defaults.posY);
  const scale = num(cfg.scale, defaults.scale);
  const textWeight = num(cfg.textWeight, defaults.textWeight);
  const numberWeight = num(cfg.numberWeight, defaults.numberWeight);
  const plain = cfg.bgMode === 'none';
  return {
    left: `${posX}%`,
    top: `${posY}%`,
    transform: `translate(-${posX}%, -${posY}%) scale(${scale / 100})`,
    transformOrigin: `${posX}% ${posY}%`,
    background: plain ? 'transparent' : panelColour(cfg, defaults),
    boxShadow: plain ? 'none' : SHADOW,
    color: str(cfg.textColor, defaults.textColor),
    '--ov-tw': String(Math.min(900, textWeight)),
    '--ov-nw': String(Math.min(900, numberWeight)),
    '--ov-tws': `${strokeFor(textWeight)}px`,
    '--ov-nws': `${strokeFor(numberWeight)}px`,
    '--ov-num': str(cfg.numberColor, defaults.numberColor),
  };
}

function text(v: unknown): string {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  return '';
}

/**
 * The stored characters in a form the aggregates can walk whatever was stored: records
 * only, sorted by `order` (characters without a numeric order after the others, in
 * stored sequence), with lists and texts where the aggregates expect them.
 */
function charactersOf(doc: Json): Character[] {
  const list = Array.isArray(doc.characters) ? doc.characters : [];
  return list
    .filter(isRecord)
    .map((c, i) => ({ c, i, order: typeof c.order === 'number' && !Number.isNaN(c.order) ? c.order : Infinity }))
    .sort((a, b) => (a.order === b.order ? a.i - b.i : a.order < b.order ? -1 : 1))
    .map(({ c }) => ({
      ...(c as object),
      id: text(c.id),
      name: text(c.name),
      itemLevel: text(c.itemLevel),
      enabled: Array.isArray(c.enabled) ? c.enabled.filter((t): t is string => typeof t === 'string') : [],
      earnsGold: c.earnsGold === true,
    })) as Character[];
}

/** Per character, the counts that are numbers; everything else counts as absent. */
function progressOf(doc: Json): Record<string, Record<string, number>> {
  const out: Record<string, Record<string, number>> = {};
  if (!isRecord(doc.progress)) return out;
  for (const [charId, counts] of Object.entries(doc.progress)) {
    if (!isRecord(counts)) continue;
    const clean: Record<string, number> = {};
    for (const [taskId, n] of Object.entries(counts)) {
      if (typeof n === 'number' && !Number.isNaN(n)) clean[taskId] = n;
    }
    // Defined, not assigned, so that even an id such as "__proto__" stays an own entry.
    Object.defineProperty(out, charId, { value: clean, enumerable: true, writable: true, configurable: true });
  }
  return out;
}

interface Figures {
  unearned: UnearnedGold;
  undoneDaily: number;
}

function figuresOf(doc: unknown): Figures | null {
  if (!isRecord(doc)) return null;
  try {
    const characters = charactersOf(doc);
    const progress = progressOf(doc);
    return {
      unearned: computeUnearnedGold(characters, progress),
      undoneDaily: countUndoneDaily(characters, progress),
    };
  } catch {
    return null;
  }
}

function Stat({ kind, label, value, labels }: { kind: string; label: string; value: string; labels: boolean }) {
  return (
    <div class={`ov-stat ${kind}`}>
      {labels && <span class="ov-label">{label}</span>}
      <span class="ov-value">{value}</span>
    </div>
  );
}

/** The panel drawn from one parsed document (null: nothing readable is stored). */
export function OverlayPanel({ doc }: { doc: unknown }): JSX.Element {
  const cfg = effectiveOverlayConfig(doc);
  const figures = figuresOf(doc);
  const labels = !!cfg.statLabels;
  const rowLayout = cfg.raidsLayout === 'horizontal';
  const topCount = Math.max(0, Math.floor(num(cfg.topCount, 0)));
  const ranking = figures && topCount > 0 ? figures.unearned.topRaids.slice(0, topCount) : [];
  const statsLayout = text(cfg.layout);
  const raidsLayout = text(cfg.raidsLayout);
  const named = !!cfg.raidsLabel;

  return (
    <div class={`ov ${rowLayout ? 'ov-row' : 'ov-col'}`} style={panelStyle(cfg)}>
      <div class={`ov-stats${statsLayout ? ` ${statsLayout}` : ''}`}>
        {figures && cfg.showGold && (
          <Stat kind="ov-gold" label="💸 못번 골드" value={`${formatGold(figures.unearned.total)} G`} labels={labels} />
        )}
        {figures && cfg.showDaily && (
          <Stat kind="ov-daily" label="⚔️ 안 한 일일" value={`${figures.undoneDaily}개`} labels={labels} />
        )}
        {figures && cfg.showRaids && (
          <Stat kind="ov-raidcount" label="🗡 안 한 레이드" value={`${figures.unearned.raidCount}개`} labels={labels} />
        )}
      </div>
      {ranking.length > 0 && (
        <div class="ov-raids">
          <div class={`ov-raids-list${raidsLayout ? ` ${raidsLayout}` : ''} ${named ? 'named' : 'unnamed'}`}>
            {ranking.map((r, i) => (
              <div class="ov-raid" key={i}>
                <span class="ov-rank">{i + 1}</span>
                {named && <span class="ov-rn">{r.name}</span>}
                <span class="ov-rc">{cfg.topLabel === 'level' ? r.charLevel : r.charName}</span>
                <span class="ov-rg">{formatGold(r.gold)}</span>
              </div>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}

/** The overlay window's root view: reads at start, every two seconds and on storage changes. */
export function OverlayView() {
  // A fresh wrapper on every read, so that every read draws the panel anew.
  const [state, setState] = useState<{ doc: unknown }>(() => ({ doc: readStoredDocument() }));

  useEffect(() => {
    const read = () => setState({ doc: readStoredDocument() });
    const timer = setInterval(read, OVERLAY_READ_INTERVAL_MS);
    window.addEventListener('storage', read);
    return () => {
      clearInterval(timer);
      window.removeEventListener('storage', read);
    };
  }, []);

  return (
    <div class="ov-stage">
      <OverlayPanel doc={state.doc} />
    </div>
  );
}
