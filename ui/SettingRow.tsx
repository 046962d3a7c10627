// One row of a settings dialog: its name and description on the left, its control on the right.
import type { ComponentChildren } from 'preact';

export function SettingRow({ name, desc, children }: { name: string; desc: ComponentChildren; children: ComponentChildren }) {
  return (
    <div class="setting-row">
      <div class="setting-text">
        <div class="setting-name">{name}</div>
        <div class="setting-desc">{desc}</div>
      </div>
      <div class="setting-ctl">{children}</div>
    </div>
  );
}
