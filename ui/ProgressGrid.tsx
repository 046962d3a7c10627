// The homework tab's summary above the cards: the whole and the daily completion
// bars, the edit and add buttons, and the account-wide daily contents.
import { countState, dailyContentMax, dailyContents, shownDailyContent, type StateDocument } from '../model';
import { BarFill } from './BarFill';
import { cls } from './cls';

interface Totals {
  done: number;
  total: number;
  pct: number;
  daily: { done: number; total: number; pct: number };
}

export interface ProgressGridProps {
  totals: Totals;
  dailyContent: StateDocument['dailyContent'];
  /** Whether the game day is a weekend day (the daily contents' maximum). */
  weekend: boolean;
  editMode: boolean;
  allNamesVisible: boolean;
  onToggleEdit(): void;
  onShowAllNames(visible: boolean): void;
  onAddCharacters(): void;
  onToggleContent(id: string, max: number): void;
}

export function ProgressGrid(props: ProgressGridProps) {
  const { totals, editMode, allNamesVisible } = props;
  return (
    <div class="progress-grid">
      <span class="pg-label">전체</span>
      <div class="pg-bar">
        <BarFill class="pg-fill" pct={totals.pct} />
      </div>
      <div class="pg-right">
        <span class="pg-figures">{`${totals.done}/${totals.total} (${totals.pct}%)`}</span>
        <button type="button" class={cls('btn', 'edit-toggle', editMode && 'primary')} onClick={props.onToggleEdit}>
          {editMode ? '편집 완료' : '✎ 편집'}
        </button>
        {editMode && (
          <button type="button" class="btn names-toggle" onClick={() => props.onShowAllNames(!allNamesVisible)}>
            {allNamesVisible ? '캐릭명 전체 OFF' : '캐릭명 전체 ON'}
          </button>
        )}
        <button type="button" class="btn primary add-char" onClick={props.onAddCharacters}>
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
          const max = dailyContentMax(dc, props.weekend);
          const count = shownDailyContent(props.dailyContent, dc.id, max);
          const { done, partial, pressed } = countState(count, max);
          return (
            <button
              type="button"
              key={dc.id}
              class={cls('daily-content', done && 'done', partial && 'partial')}
              aria-pressed={pressed}
              data-content-id={dc.id}
              onClick={() => props.onToggleContent(dc.id, max)}
            >
              {dc.name}
              {max > 1 && <span class="dc-count">{`${count}/${max}`}</span>}
            </button>
          );
        })}
      </div>
    </div>
  );
}
