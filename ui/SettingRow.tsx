// One row of a settings dialog: its name (and, in the ordinary row, a
// description below it) on the left, its control on the right. The tight row
// of the overlay settings has no description.
import type { ComponentChildren } from 'preact';

export interface SettingRowProps {
  name: string;
  desc?: ComponentChildren;
  /** The tight row: smaller gaps, no description. */
  tight?: boolean;
  children: ComponentChildren;
}

export function SettingRow({ name, desc, tight, children }: SettingRowProps) {
  return (
    <div class={tight ? 'setting-row tight' : 'setting-row'}>
      {tight ? (
        <div class="setting-name">{name}</div>
      ) : (
        <div class="setting-text">
          <div class="setting-name">{name}</div>
          <div class="setting-desc">{desc}</div>
        </div>
      )}
      <div class="setting-ctl">{children}</div>
    </div>
  );
}
