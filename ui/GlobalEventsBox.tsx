// The global gold events under the gold summary: a line per event, or, while
// editing, a row of fields per event. Nothing is drawn while there are none.
import { useRef } from 'preact/hooks';
import { amountFromInput, finiteOr, formatGold, type GlobalEvent } from '../model';
import { keysById } from './keys';
import { useRemovalFocus } from './removal-focus';

export interface GlobalEventsBoxProps {
  events: readonly GlobalEvent[];
  bonus: number;
  editing: boolean;
  onToggleEditing(): void;
  onAdd(): void;
  onUpdate(id: string, patch: Partial<GlobalEvent>): void;
  onRemove(id: string): void;
}

/** An event's level as shown, "레벨?" when it has none. */
export function eventLevel(ev: GlobalEvent): string {
  return typeof ev.level === 'string' && ev.level !== '' ? ev.level : '레벨?';
}

export function GlobalEventsBox({ events, bonus, editing, onToggleEditing, onAdd, onUpdate, onRemove }: GlobalEventsBoxProps) {
  const rows = useRef<HTMLDivElement>(null);
  // With no event left the box goes; the focus goes to the button that adds one.
  const removed = useRemovalFocus(rows, '.gb-row', () => document.querySelector<HTMLElement>('.add-global'));
  if (events.length === 0) return null;
  const keys = keysById(events.map((ev) => ev.id));
  return (
    <div class="global-box">
      <div class="gb-head">
        <span class="gb-title">🌐 글로벌 골드 이벤트</span>
        <button
          type="button"
          class="gb-edit"
          title={editing ? '완료' : '편집'}
          aria-label={editing ? '완료' : '편집'}
          onClick={onToggleEditing}
        >
          {editing ? '✓' : '✎'}
        </button>
        <span class="gb-bonus">{`+${formatGold(bonus)} G`}</span>
      </div>
      {editing ? (
        <div class="gb-rows" ref={rows}>
          {events.map((ev, i) => {
            const tradeable = finiteOr(ev.tradeable);
            const bound = finiteOr(ev.bound);
            return (
              <div class="gb-row" key={keys[i]} data-event-id={ev.id}>
                <input
                  class="field gb-level"
                  type="text"
                  placeholder="레벨 (예: 1700)"
                  aria-label="레벨"
                  value={typeof ev.level === 'string' ? ev.level : ''}
                  onInput={(e) => onUpdate(ev.id, { level: e.currentTarget.value })}
                />
                <label class="gb-field">
                  <span>유통</span>
                  <input
                    class="field gb-amount gb-tradeable"
                    type="number"
                    value={tradeable === 0 ? '' : String(tradeable)}
                    onInput={(e) => onUpdate(ev.id, { tradeable: amountFromInput(e.currentTarget.value) })}
                  />
                </label>
                <label class="gb-field">
                  <span>귀속</span>
                  <input
                    class="field gb-amount gb-bound"
                    type="number"
                    value={bound === 0 ? '' : String(bound)}
                    onInput={(e) => onUpdate(ev.id, { bound: amountFromInput(e.currentTarget.value) })}
                  />
                </label>
                <button
                  type="button"
                  class="gb-remove"
                  title="삭제"
                  aria-label={`${eventLevel(ev)} 이벤트 삭제`}
                  onClick={() => {
                    removed(i);
                    onRemove(ev.id);
                  }}
                >
                  ✕
                </button>
              </div>
            );
          })}
          <div>
            <button type="button" class="btn tiny gb-add" onClick={onAdd}>
              + 이벤트 추가
            </button>
          </div>
        </div>
      ) : (
        <div class="gb-view">
          {events.map((ev, i) => (
            <span class="gb-item" key={keys[i]}>
              <b>{eventLevel(ev)}</b>
              {` · 유통 ${formatGold(finiteOr(ev.tradeable))} · 귀속 ${formatGold(finiteOr(ev.bound))}`}
            </span>
          ))}
        </div>
      )}
    </div>
  );
}
