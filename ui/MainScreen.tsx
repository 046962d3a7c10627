import type { JSX } from 'preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import {
  HomeworkStore,
  MAX_GOLD_EARNERS,
  columnCount,
  computeProgressTotals,
  computeWeeklyGold,
  dailyContentMax,
  dailyContents,
  finiteOr,
  formatGold,
  formatRemaining,
  globalEventBonus,
  isWeekend,
  msUntilDailyReset,
  msUntilWeeklyReset,
  nameVisible,
  shownDailyContent,
  sortedByOrder,
  type Character,
  type GlobalEvent,
  type StateDocument,
} from '../model';
// The theme first, so that every view's own rules come after it.
import './theme.css';
import { AddCharactersDialog } from './AddCharactersDialog';
import { CharacterCard } from './CharacterCard';
import { EditCharacterDialog } from './EditCharacterDialog';
import { SettingsDialog } from './SettingsDialog';
import { ShopTab } from './ShopTab';
import { UndoneTab } from './UndoneTab';
import { desktopBridge } from './bridge';
import { BarFill } from './BarFill';
import { cls } from './cls';
import { storeDurability } from './durable-bridge';
import { hostStorage } from './host';
import { syncShellSettings, type ShellSettings } from './main-bridge';
import { keysById } from './keys';
import { MinuteClock, useClockRedraw } from './minute-clock';
import { overlayHotkey } from './hotkey';
import { amountFromInput } from './main-logic';
import { useReorder } from './reorder';
import { deliverDueReminders } from './reminders-runner';
import './MainScreen.css';

type Tab = 'homework' | 'shop' | 'undone';
type CharDialog = { kind: 'add' } | { kind: 'edit'; character: Character } | null;

export const GOLD_REFUSAL = '주간 골드는 최대 6캐릭만 획득할 수 있어요.\n다른 캐릭터의 골드 획득을 먼저 끄세요.';
export const FOOTER = '데이터는 이 PC에만 저장됩니다 · 리셋: 매일 06:00 / 매주 수요일 06:00 (KST)';

const TABS: { id: Tab; label: string }[] = [
  { id: 'homework', label: '⚔️ 숙제' },
  { id: 'shop', label: '💰 주간 교환' },
  { id: 'undone', label: '🚫 안함' },
];

const TAB_PANEL_ID = 'tab-panel';

/**
 * The arrow keys, Home and End move along the tab list and select the tab they land
 * on; Tab itself leaves the list for the tab's body.
 */
function onTabKey(e: JSX.TargetedKeyboardEvent<HTMLButtonElement>) {
  const tabs = Array.from(e.currentTarget.parentElement?.querySelectorAll<HTMLButtonElement>('[role="tab"]') ?? []);
  const at = tabs.indexOf(e.currentTarget);
  const to =
    e.key === 'ArrowRight'
      ? (at + 1) % tabs.length
      : e.key === 'ArrowLeft'
        ? (at + tabs.length - 1) % tabs.length
        : e.key === 'Home'
          ? 0
          : e.key === 'End'
            ? tabs.length - 1
            : -1;
  if (to < 0 || at < 0) return;
  e.preventDefault();
  tabs[to].focus();
  tabs[to].click();
}

const countdowns = () => `${formatRemaining(msUntilDailyReset())}|${formatRemaining(msUntilWeeklyReset())}`;

/**
 * The time left to the daily and the weekly reset. A view of its own, so that the
 * minute clock redraws these two figures and nothing else.
 */
function ResetPills(props: { clock: MinuteClock }) {
  useClockRedraw(props.clock, countdowns);
  return (
    <>
      <div class="reset-pill daily">
        <span class="pill-label">일일</span>
        <span class="pill-time">{formatRemaining(msUntilDailyReset())}</span>
      </div>
      <div class="reset-pill weekly">
        <span class="pill-label">주간</span>
        <span class="pill-time">{formatRemaining(msUntilWeeklyReset())}</span>
      </div>
    </>
  );
}

/** The main window's root view. Owns the one HomeworkStore of the window. */
export function MainScreen() {
  const [store] = useState(
    () =>
      new HomeworkStore({
        storage: hostStorage(),
        focusTarget: window,
        random: globalThis.crypto,
        durable: storeDurability(desktopBridge()),
      }),
  );
  const [doc, setDoc] = useState<StateDocument>(() => store.state);

  const [tab, setTab] = useState<Tab>('homework');
  const [editMode, setEditMode] = useState(false);
  const [globalEditing, setGlobalEditing] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [charDialog, setCharDialog] = useState<CharDialog>(null);

  useEffect(() => {
    const unsubscribe = store.subscribe(() => setDoc(store.state));
    setDoc(store.state);
    return () => {
      unsubscribe();
      store.dispose();
    };
  }, [store]);

  // A minute passing redraws the countdowns only; the screen itself is drawn again
  // when the game day turns to or from a weekend day (the daily contents' maximum).
  const [clock] = useState(() => new MinuteClock(document));
  useClockRedraw(clock, isWeekend);

  // Reminders before the resets: looked for at once, then after each of the
  // store's period checks (every minute and when the window gains focus), so
  // they see the document already brought to the current periods.
  useEffect(() => {
    const check = () => deliverDueReminders(store.state, Date.now(), hostStorage(), desktopBridge());
    check();
    const stopChecks = store.subscribeChecks(check);
    // A click on a reminder: the shell shows the window and asks for the undone tab.
    const openUndone = () => {
      setSettingsOpen(false);
      setCharDialog(null);
      setTab('undone');
    };
    window.addEventListener('qorvane-open-undone', openUndone);
    return () => {
      stopChecks();
      window.removeEventListener('qorvane-open-undone', openUndone);
    };
  }, [store]);

  const settings = doc.settings;
  const overlay = settings?.overlay;
  const shell: ShellSettings = {
    minimizeToTray: settings?.minimizeToTray,
    overlayEnabled: settings?.overlayEnabled,
    display: overlay?.display,
  };
  const shellSent = useRef<ShellSettings | undefined>(undefined);
  useEffect(() => {
    syncShellSettings(desktopBridge(), shellSent.current, shell);
    shellSent.current = shell;
  }, [shell.minimizeToTray, shell.overlayEnabled, shell.display]);

  // The overlay key is held only while the overlay is on.
  const heldHotkey = settings?.overlayEnabled === true ? overlayHotkey(overlay?.hotkey) : '';
  useEffect(() => {
    const bridge = desktopBridge();
    if (typeof bridge?.setOverlayHotkey !== 'function') return;
    bridge.setOverlayHotkey(heldHotkey).then(undefined, () => {});
  }, [heldHotkey]);

  const characters = useMemo(() => sortedByOrder(Array.isArray(doc.characters) ? doc.characters : []), [doc.characters]);
  const totals = useMemo(() => computeProgressTotals(characters, doc.progress), [characters, doc.progress]);
  const weeklyGold = useMemo(() => computeWeeklyGold(characters), [characters]);
  const events: GlobalEvent[] = Array.isArray(doc.globalEvents) ? doc.globalEvents : [];
  const bonus = useMemo(() => globalEventBonus(events), [doc.globalEvents]);

  const weekend = isWeekend();
  const hasChars = characters.length > 0;
  const allNamesVisible = characters.every(nameVisible);

  const toggleGold = (id: string) => {
    if (!store.toggleGold(id)) window.alert(GOLD_REFUSAL);
  };
  const removeCharacter = (c: Character) => {
    if (window.confirm(`'${c.name}' 캐릭터를 삭제할까요?`)) store.removeCharacter(c.id);
  };

  // Cards move in edit mode only, by drag and drop or by Alt+arrow keys.
  const reorder = useReorder({
    enabled: editMode,
    ids: characters.map((c) => c.id),
    onMove: (moved, target) => store.reorderCharacters(moved, target),
    hintId: 'char-reorder-hint',
  });

  const topBar = (
    <header class="topbar">
      <div class="brand">
        <span class="brand-emblem" aria-hidden="true">
          ⚔️
        </span>
        <h1>Qorvane</h1>
      </div>
      <nav class="tabs" role="tablist">
        {TABS.map((t) => (
          <button
            type="button"
            key={t.id}
            id={`tab-${t.id}`}
            role="tab"
            aria-selected={tab === t.id}
            aria-controls={TAB_PANEL_ID}
            tabIndex={tab === t.id ? 0 : -1}
            class={cls('tab', tab === t.id && 'active')}
            onClick={() => setTab(t.id)}
            onKeyDown={onTabKey}
          >
            {t.label}
          </button>
        ))}
      </nav>
      <div class="topbar-right">
        {tab === 'homework' && (
          <button
            type="button"
            class="btn tiny daily-all"
            title="모든 캐릭터 일일 숙제(혼돈/가디언) 일괄 체크/해제"
            onClick={() => store.toggleAllDaily()}
          >
            ✅ 일일 전체
          </button>
        )}
        <ResetPills clock={clock} />
        <button type="button" class="gear" title="설정" aria-label="설정" onClick={() => setSettingsOpen(true)}>
          ⚙️
        </button>
      </div>
    </header>
  );

  const progressGrid = (
    <div class="progress-grid">
      <span class="pg-label">전체</span>
      <div class="pg-bar">
        <BarFill class="pg-fill" pct={totals.pct} />
      </div>
      <div class="pg-right">
        <span class="pg-figures">{`${totals.done}/${totals.total} (${totals.pct}%)`}</span>
        <button type="button" class={cls('btn', 'edit-toggle', editMode && 'primary')} onClick={() => setEditMode(!editMode)}>
          {editMode ? '편집 완료' : '✎ 편집'}
        </button>
        {editMode && (
          <button type="button" class="btn names-toggle" onClick={() => store.setAllCharVisible(!allNamesVisible)}>
            {allNamesVisible ? '캐릭명 전체 OFF' : '캐릭명 전체 ON'}
          </button>
        )}
        <button type="button" class="btn primary add-char" onClick={() => setCharDialog({ kind: 'add' })}>
          + 캐릭터 추가
        </button>
      </div>

      <span class="pg-label">일일</span>
      <div class="pg-bar daily">
        <BarFill class="pg-fill" pct={totals.daily.pct} />
      </div>
      <div class="pg-right">
        <span class="pg-figures">{`${totals.daily.done}/${totals.daily.total} (${totals.daily.pct}%)`}</span>
        {dailyContents.map((dc) => {
          const max = dailyContentMax(dc, weekend);
          const count = shownDailyContent(doc.dailyContent, dc.id, max);
          const done = count >= max;
          const partial = count > 0 && !done;
          return (
            <button
              type="button"
              key={dc.id}
              class={cls('daily-content', done && 'done', partial && 'partial')}
              aria-pressed={done ? 'true' : partial ? 'mixed' : 'false'}
              data-content-id={dc.id}
              onClick={() => store.toggleDailyContent(dc.id, max)}
            >
              {dc.name}
              {max > 1 && <span class="dc-count">{`${count}/${max}`}</span>}
            </button>
          );
        })}
      </div>
    </div>
  );

  const goldSummary = (
    <div class="gold-summary">
      <div class="gs-head">
        <span class="gs-title">💰 주간 골드 합계</span>
        <span class={cls('earners', weeklyGold.earners >= MAX_GOLD_EARNERS && 'full')}>
          {`골드 캐릭 ${weeklyGold.earners}/${MAX_GOLD_EARNERS}`}
        </span>
      </div>
      <div class="gs-amounts">
        <span class="gs-total">{`${formatGold(weeklyGold.total + bonus)} G`}</span>
        <span class="gs-sub">{`유통 ${formatGold(weeklyGold.tradeable)}`}</span>
        <span class="gs-sub gs-bound">{`귀속 ${formatGold(weeklyGold.bound)}`}</span>
        {bonus > 0 && <span class="gs-sub gs-global">{`글로벌 +${formatGold(bonus)}`}</span>}
        <button
          type="button"
          class="btn tiny add-global"
          onClick={() => {
            store.addGlobalEvent();
            setGlobalEditing(true);
          }}
        >
          🌐 글로벌 추가
        </button>
      </div>
    </div>
  );

  const globalBox = events.length > 0 && (
    <div class="global-box">
      <div class="gb-head">
        <span class="gb-title">🌐 글로벌 골드 이벤트</span>
        <button
          type="button"
          class="gb-edit"
          title={globalEditing ? '완료' : '편집'}
          aria-label={globalEditing ? '완료' : '편집'}
          onClick={() => setGlobalEditing(!globalEditing)}
        >
          {globalEditing ? '✓' : '✎'}
        </button>
        <span class="gb-bonus">{`+${formatGold(bonus)} G`}</span>
      </div>
      {globalEditing ? (
        <div class="gb-rows">
          {events.map((ev) => {
            const tradeable = finiteOr(ev.tradeable);
            const bound = finiteOr(ev.bound);
            return (
              <div class="gb-row" key={ev.id} data-event-id={ev.id}>
                <input
                  class="field gb-level"
                  type="text"
                  placeholder="레벨 (예: 1700)"
                  aria-label="레벨"
                  value={typeof ev.level === 'string' ? ev.level : ''}
                  onInput={(e) => store.updateGlobalEvent(ev.id, { level: e.currentTarget.value })}
                />
                <label class="gb-field">
                  <span>유통</span>
                  <input
                    class="field gb-amount gb-tradeable"
                    type="number"
                    value={tradeable === 0 ? '' : String(tradeable)}
                    onInput={(e) => store.updateGlobalEvent(ev.id, { tradeable: amountFromInput(e.currentTarget.value) })}
                  />
                </label>
                <label class="gb-field">
                  <span>귀속</span>
                  <input
                    class="field gb-amount gb-bound"
                    type="number"
                    value={bound === 0 ? '' : String(bound)}
                    onInput={(e) => store.updateGlobalEvent(ev.id, { bound: amountFromInput(e.currentTarget.value) })}
                  />
                </label>
                <button type="button" class="gb-remove" title="삭제" aria-label="삭제" onClick={() => store.removeGlobalEvent(ev.id)}>
                  ✕
                </button>
              </div>
            );
          })}
          <div>
            <button type="button" class="btn tiny gb-add" onClick={() => store.addGlobalEvent()}>
              + 이벤트 추가
            </button>
          </div>
        </div>
      ) : (
        <div class="gb-view">
          {events.map((ev) => (
            <span class="gb-item" key={ev.id}>
              <b>{typeof ev.level === 'string' && ev.level !== '' ? ev.level : '레벨?'}</b>
              {` · 유통 ${formatGold(finiteOr(ev.tradeable))} · 귀속 ${formatGold(finiteOr(ev.bound))}`}
            </span>
          ))}
        </div>
      )}
    </div>
  );

  let body;
  if (tab === 'undone') {
    body = (
      <UndoneTab
        characters={characters}
        progress={doc.progress}
        shopSections={doc.shopSections}
        shop={doc.shop}
        order={settings.undoneOrder}
      />
    );
  } else if (tab === 'shop') {
    body = (
      <ShopTab
        sections={doc.shopSections}
        shop={doc.shop}
        onToggleCheck={(itemId) => store.toggleShop(itemId)}
        onToggleSectionVisible={(sectionId) => store.toggleSectionVisible(sectionId)}
        onToggleItemVisible={(sectionId, itemId) => store.toggleItemVisible(sectionId, itemId)}
        onAddItem={(sectionId, name, value, type) => store.addShopItem(sectionId, name, value, type)}
        onRemoveItem={(sectionId, itemId) => store.removeShopItem(sectionId, itemId)}
        onToggleCollapse={(sectionId) => store.toggleSectionCollapse(sectionId)}
        onReorder={(dragged, target) => store.reorderSections(dragged, target)}
      />
    );
  } else if (!hasChars) {
    body = (
      <div class="empty-state">
        <p>아직 등록된 캐릭터가 없어요.</p>
        <button type="button" class="btn primary lg" onClick={() => setCharDialog({ kind: 'add' })}>
          + 첫 캐릭터 추가
        </button>
      </div>
    );
  } else {
    const keys = keysById(characters.map((c) => c.id));
    body = (
      <div class="card-grid" style={{ '--cpr': String(columnCount(settings.charsPerRow)) } as JSX.CSSProperties}>
        {characters.map((c, i) => (
          <div class={cls('card-slot', reorder.dropTarget === c.id && 'drop-target')} key={keys[i]}>
            <CharacterCard
              character={c}
              progress={doc.progress}
              editMode={editMode}
              onToggle={(taskId) => store.toggleTask(c.id, taskId)}
              onEdit={() => setCharDialog({ kind: 'edit', character: c })}
              onRemove={() => removeCharacter(c)}
              onRename={(name) => store.updateCharacter(c.id, { name })}
              onToggleVisible={() => store.toggleCharVisible(c.id)}
              onToggleCollapse={() => store.toggleCharCollapse(c.id)}
              onToggleGold={() => toggleGold(c.id)}
              reorder={reorder.cardProps(c.id)}
            />
          </div>
        ))}
      </div>
    );
  }

  return (
    <div class="app">
      {topBar}
      <div class="tab-panel" id={TAB_PANEL_ID} role="tabpanel" aria-labelledby={`tab-${tab}`}>
        {tab === 'homework' && hasChars && (
          <>
            {progressGrid}
            {goldSummary}
            {globalBox}
          </>
        )}
        <main class="tab-body">
          {tab === 'homework' && reorder.hint}
          {body}
        </main>
      </div>
      <footer class="footer">{FOOTER}</footer>

      {settingsOpen && (
        <SettingsDialog
          settings={settings}
          onChange={(patch) => store.setSettings(patch)}
          onOverlayConfig={(patch) => store.setOverlayConfig(patch)}
          onResetAll={(type) => store.resetAll(type)}
          onExport={() => store.exportData()}
          onImport={(text) => store.importData(text)}
          onRestorePoint={(text) => store.importData(text, 'restore-point')}
          onClose={() => setSettingsOpen(false)}
        />
      )}
      {charDialog?.kind === 'add' && (
        <AddCharactersDialog
          onClose={() => setCharDialog(null)}
          onAdd={(requests) => {
            store.addCharactersAtLevels(requests);
            setCharDialog(null);
          }}
        />
      )}
      {charDialog?.kind === 'edit' && (
        <EditCharacterDialog
          character={charDialog.character}
          characters={characters}
          onClose={() => setCharDialog(null)}
          onSave={(level, enabled) => {
            store.updateCharacter(charDialog.character.id, { itemLevel: String(level), enabled });
            setCharDialog(null);
          }}
          onBulkApply={(enabled, items, targets) => store.applyTasksToChars(enabled, items, targets)}
        />
      )}
    </div>
  );
}
