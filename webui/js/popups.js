// The small popups that list what the native side reports: notifications, input languages and the
// tray's applications.

import { onEvent } from './bridge.js';
import { element, fillFromBridge, mountFlyout } from './flyout.js';

function row(text, detail) {
  const item = element('div', 'flyout-row');
  item.append(element('span', 'flyout-row-title', text));
  if (detail) item.append(element('span', 'flyout-row-detail', detail));
  return item;
}

export function renderNotifications(root) {
  const list = element('div', 'flyout-list');
  const panel = mountFlyout(root, 'notifications', 'Notifications', list);
  // The native side asks first, so the page can play its closing transition.
  onEvent('window.closeRequested', () => panel.classList.add('is-closing'));
  fillFromBridge(list, 'notifications.list',
    (result) => ((result && result.items) || []).map((n) => row(n.title || n.appName, n.body)), 'No new notifications');
}

export function renderLanguage(root) {
  const list = element('div', 'flyout-list');
  mountFlyout(root, 'language', 'Input language', list);
  fillFromBridge(list, 'language.sources',
    (result) => ((result && result.sources) || []).map((s) => row(s.name, s.shortName)), 'No input sources');
}

export function renderTray(root) {
  const list = element('div', 'flyout-list');
  mountFlyout(root, 'tray', null, list);
  fillFromBridge(list, 'tray.items',
    (result) => ((result && result.overflow) || []).map((app) => row(app.name)), 'Nothing hidden');
}
