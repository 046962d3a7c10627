// Placeholder until the main screen lands.
export function MainScreen() {
  return <div class="app">Qorvane</div>;
}
