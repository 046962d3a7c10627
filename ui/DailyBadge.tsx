/** The mark beside an exchange entry that resets daily, not weekly. */
export function DailyBadge() {
  return <span class="daily-badge">일간</span>;
}
