import { render } from 'preact';
import { bootMode, installDesktopBridge } from './bridge';
import { MainScreen } from './MainScreen';
import { OverlayView } from './overlay/OverlayView';
import './theme.css';

// Page boot: the bridge first, so every view sees it at its first drawing; then
// one root view, chosen once for the life of the page.
installDesktopBridge();
const mode = bootMode();
document.documentElement.classList.add(mode === 'overlay' ? 'overlay-page' : 'main-page');
const root = document.getElementById('root');
if (root) render(mode === 'overlay' ? <OverlayView /> : <MainScreen />, root);
