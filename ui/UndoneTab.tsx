import type { Character, ShopSection, StateDocument } from '../model';

export interface UndoneTabProps {
  characters: Character[];
  progress: StateDocument['progress'];
  shopSections: ShopSection[];
  shop: StateDocument['shop'];
  order: string;
}

/** Body of the undone tab: read-only summary of what is still open. */
export function UndoneTab(props: UndoneTabProps) {
  return <div class="undone-tab">{props.characters.length}</div>;
}
