// Placeholder until the overlay view lands.
export function OverlayView() {
  return <div class="ov" />;
}
