// The page's look from the settings: the root carries the taskbar theme and, for the themes drawn
// on a dark backdrop, the dark colour scheme. Otherwise the page follows the system appearance.
//
//   followTheme(document.documentElement);   // reads "settings.snapshot", follows "settings.changed"

import { call, onEvent } from './bridge.js';

const DARK_THEMES = new Set(['islandDock', 'macosDock']);
const THEMES = new Set(['win11', 'islandDock', 'macosDock', 'retro', 'productivityDock']);

// { theme, scheme } for a settings snapshot: scheme "dark", or "" to follow the system.
export function themeOf(snapshot) {
  const theme = snapshot && snapshot.taskbar && snapshot.taskbar.theme;
  const known = THEMES.has(theme) ? theme : 'win11';
  return { theme: known, scheme: DARK_THEMES.has(known) ? 'dark' : '' };
}

export function applyTheme(root, snapshot) {
  const { theme, scheme } = themeOf(snapshot);
  root.dataset.theme = theme;
  if (scheme) root.dataset.scheme = scheme;
  else delete root.dataset.scheme;
}

export function followTheme(root) {
  const apply = (snapshot) => applyTheme(root, snapshot);
  call('settings.snapshot').then(apply).catch(() => {});
  return onEvent('settings.changed', apply);
}
