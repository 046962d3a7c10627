import type { ShopSection } from '../model';

export interface ShopTabProps {
  sections: ShopSection[];
  shop: Record<string, unknown>;
  onToggleCheck(itemId: string): void;
  onToggleSectionVisible(sectionId: string): void;
  onToggleItemVisible(sectionId: string, itemId: string): void;
  onAddItem(sectionId: string, name: string, value: string, type: 'daily' | 'weekly'): void;
  onRemoveItem(sectionId: string, itemId: string): void;
  onToggleCollapse(sectionId: string): void;
  onReorder(draggedId: string, targetId: string): void;
}

/** Body of the weekly exchange tab. */
export function ShopTab(props: ShopTabProps) {
  return <div class="shop-tab">{props.sections.length}</div>;
}
