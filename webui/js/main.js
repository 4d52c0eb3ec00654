// Entry of the web application: shows the panel the URL fragment names and connects the bridge.

import { call, isAvailable, onEvent, permissions, request } from './bridge.js';
import { PANEL_KINDS } from './panels.js';
import { routeKind, startRouter } from './router.js';
import { holdMotionWhileHidden } from './motion.js';
import { followTheme } from './theme.js';

const root = document.getElementById('app');
// Focus rings show while the keyboard is in use, not after a click.
const markInput = (input) => () => { document.documentElement.dataset.input = input; };
document.addEventListener('keydown', markInput('keyboard'), true);
document.addEventListener('pointerdown', markInput('pointer'), true);
followTheme(document.documentElement);
holdMotionWhileHidden(document);
const kind = startRouter(root);

// Reachable from the web inspector and from the native program's own checks.
window.qvt = Object.freeze({
  request,
  call,
  onEvent,
  isAvailable,
  permissions,
  routeKind,
  kinds: PANEL_KINDS,
  kind,
});
