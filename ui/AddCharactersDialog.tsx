import { useId, useState } from 'preact/hooks';
import { addRequests, bracketForLevel, bracketLevels, formatGold, type LevelRequest } from '../model';
import { Modal } from './Modal';
import './AddCharactersDialog.css';

export interface AddCharactersDialogProps {
  onClose(): void;
  /** A non-empty list of levels and counts, in gold-table order. */
  onAdd(requests: LevelRequest[]): void;
}

const COUNTS = [0, 1, 2, 3, 4, 5, 6];

/** Adds several characters at once: a count per gold-table level. */
export function AddCharactersDialog({ onClose, onAdd }: AddCharactersDialogProps) {
  const [counts, setCounts] = useState<Record<number, number>>({});
  const titleId = useId();
  const n = bracketLevels.reduce((sum, l) => sum + (counts[l] ?? 0), 0);

  const submit = () => {
    const list = addRequests(counts);
    if (list.length === 0) {
      window.alert('추가할 캐릭터 수를 선택하세요.');
      return;
    }
    onAdd(list);
  };

  return (
    <Modal onClose={onClose} labelledBy={titleId} class="add-chars">
      <h2 id={titleId}>캐릭터 추가</h2>
      <p class="hint">
        {'레벨 옆 수량을 고르면 한 번에 여러 캐릭터가 추가됩니다. 각 레벨의 '}
        <b>상위 3개 레이드</b>
        {'가 주간 숙제로 자동 등록됩니다.'}
      </p>
      <div class="level-rows">
        {bracketLevels.map((level) => {
          const b = bracketForLevel(level);
          return (
            <div class="level-row" key={level} data-level={level}>
              <span class="lr-level">{level}</span>
              <span class="lr-raids">{b ? b.raids.map((r) => r.name).join(' · ') : ''}</span>
              <span class="lr-gold">{`${formatGold(b ? b.total : 0)} G`}</span>
              <select
                class="lr-count"
                aria-label={`${level} 캐릭터 수`}
                value={String(counts[level] ?? 0)}
                onChange={(e) => {
                  const v = Number(e.currentTarget.value);
                  setCounts((prev) => ({ ...prev, [level]: v }));
                }}
              >
                {COUNTS.map((k) => (
                  <option key={k} value={String(k)}>{`${k}개`}</option>
                ))}
              </select>
            </div>
          );
        })}
      </div>
      <div class="actions">
        <button type="button" class="btn" onClick={onClose}>
          취소
        </button>
        <button type="button" class="btn primary" onClick={submit}>
          {n > 0 ? `${n}개 캐릭터 추가` : '추가'}
        </button>
      </div>
    </Modal>
  );
}
