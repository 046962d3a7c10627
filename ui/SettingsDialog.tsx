import type { OverlayConfig, Settings } from '../model';
import { Modal } from './Modal';

export interface SettingsDialogProps {
  settings: Settings;
  onChange(patch: Partial<Settings>): void;
  onOverlayConfig(patch: Partial<OverlayConfig>): void;
  onResetAll(type: 'daily' | 'weekly'): void;
  onExport(): string;
  onImport(text: string): boolean;
  onClose(): void;
}

/** The settings dialog opened by the gear button. */
export function SettingsDialog(props: SettingsDialogProps) {
  return (
    <Modal onClose={props.onClose}>
      <h2>⚙️ 설정</h2>
    </Modal>
  );
}
