// The panel kinds the native program opens, each at the route "#/" + kind.

import { renderCalendar } from './calendar.js';
import { renderNotifications } from './notifications.js';
import {
  renderLanguage,
  renderTaskbarAppWindows,
  renderTaskbarOverflow,
  renderTray,
} from './popups.js';
import { renderQuickSettings } from './quickSettings.js';
import { renderSearch } from './search.js';
import { renderStart } from './start.js';
import { renderSettings } from './settings.js';
import { renderTaskbar } from './taskbar.js';

export const PANEL_KINDS = Object.freeze([
  'taskbar',
  'taskbarAppWindows',
  'taskbarOverflow',
  'start',
  'search',
  'calendar',
  'quickSettings',
  'language',
  'tray',
  'notifications',
  'securityDialog',
  'settings',
]);

const TITLES = {
  taskbar: 'Taskbar',
  taskbarAppWindows: 'Application windows',
  taskbarOverflow: 'More applications',
  start: 'Start',
  search: 'Search',
  calendar: 'Calendar',
  quickSettings: 'Quick settings',
  language: 'Input language',
  tray: 'Tray',
  notifications: 'Notifications',
  securityDialog: 'Permissions',
  settings: 'Settings',
};

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// Panels that have content of their own.
const RENDERERS = {
  taskbar: renderTaskbar,
  start: renderStart,
  search: renderSearch,
  calendar: renderCalendar,
  quickSettings: renderQuickSettings,
  notifications: renderNotifications,
  language: renderLanguage,
  tray: renderTray,
  taskbarAppWindows: renderTaskbarAppWindows,
  taskbarOverflow: renderTaskbarOverflow,
  settings: renderSettings,
};

// Shows the panel of one kind. Each panel shows its kind until it has content of its own.
export function renderPanel(root, kind) {
  if (RENDERERS[kind]) {
    RENDERERS[kind](root);
    return;
  }
  const panel = element('section', `panel panel-${kind}`);
  panel.dataset.kind = kind;
  panel.append(element('h1', 'panel-title', TITLES[kind]), element('p', 'panel-kind', kind));
  root.replaceChildren(panel);
}

// The page at "#/" or at a route no panel has: a list of every panel's route.
export function renderIndex(root, unknownRoute) {
  const panel = element('section', 'panel panel-index');
  panel.append(element('h1', 'panel-title', 'Quorvantile'));
  if (unknownRoute !== undefined) panel.append(element('p', 'panel-note', `No panel at ${unknownRoute}`));
  const list = element('ul', 'panel-list');
  for (const kind of PANEL_KINDS) {
    const item = element('li');
    const link = element('a', undefined, TITLES[kind]);
    link.href = `#/${kind}`;
    item.append(link);
    list.append(item);
  }
  panel.append(list);
  root.replaceChildren(panel);
}
