// Routes by the URL fragment: "#/start" shows the start panel.

import { PANEL_KINDS, renderIndex, renderPanel } from './panels.js';

// The panel kind of a fragment ("#/start" -> "start"); "" for "#/" or no fragment; null for a
// fragment that names no panel. Kinds match exactly, case included.
export function routeKind(hash) {
  const route = hash.startsWith('#') ? hash.slice(1) : hash;
  if (route === '' || route === '/') return '';
  const name = route.startsWith('/') ? route.slice(1) : null;
  return name !== null && PANEL_KINDS.includes(name) ? name : null;
}

export function showRoute(root, hash) {
  const kind = routeKind(hash);
  document.documentElement.dataset.panel = kind || 'index';
  if (kind) renderPanel(root, kind);
  else renderIndex(root, kind === null ? hash : undefined);
  return kind;
}

export function startRouter(root) {
  const show = () => showRoute(root, window.location.hash);
  window.addEventListener('hashchange', show);
  return show();
}
