import './ToggleSwitch.css';

interface ToggleSwitchProps {
  on: boolean;
  disabled?: boolean;
  onClick: () => void;
  /** Accessible name; the switch has no visible text of its own. */
  title?: string;
}

/** The on/off switch of the settings dialogs. Keeps no state: shows `on`, reports clicks. */
export function ToggleSwitch({ on, disabled, onClick, title }: ToggleSwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={title}
      title={title}
      class="switch"
      disabled={disabled}
      onClick={() => {
        if (!disabled) onClick();
      }}
    >
      <span class="knob" />
    </button>
  );
}
