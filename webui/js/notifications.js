// The notifications panel: Notification Center's notifications grouped by application, newest
// first, each with its icon, title, body and time; a click opens one, a button dismisses one, an
// unread one has a "Mark as read" button, each group and the panel a "Mark all as read", and
// "Clear all" clears them. The taskbar's notification button shows how many are unread.

import { call, onEvent } from './bridge.js';
import { element, mountFlyout } from './flyout.js';
import { icon, iconButton } from './icons.js';
import { installGridKeys } from './gridKeys.js';
import { emptyState, errorState, showLoading } from './listStates.js';

// The application groups of a list, in the order of each application's newest notification.
export function groupByApplication(items) {
  const groups = new Map();
  for (const item of items) {
    const key = item.bundleId || item.appName;
    if (!groups.has(key)) groups.set(key, { appName: item.appName, icon: item.icon, items: [] });
    groups.get(key).items.push(item);
  }
  return [...groups.values()];
}

// "now", "5 min", "3 h", or the date for anything older than a day.
export function relativeTime(seconds, nowMillis = Date.now()) {
  const elapsed = Math.max(0, nowMillis / 1000 - seconds);
  if (elapsed < 60) return 'now';
  if (elapsed < 3600) return `${Math.floor(elapsed / 60)} min`;
  if (elapsed < 86400) return `${Math.floor(elapsed / 3600)} h`;
  return new Date(seconds * 1000).toLocaleDateString();
}

function appIcon(src) {
  if (!src || !/^[A-Za-z0-9+/=]+$/.test(src)) return icon('app', { size: 'md', className: 'notification-icon' });
  const image = element('img', 'notification-icon');
  image.alt = '';
  image.src = `data:image/png;base64,${src}`;
  return image;
}

function notificationRow(item, act, openOne) {
  const row = element('article', 'notification');
  row.dataset.id = item.id;
  row.classList.toggle('is-unread', !item.isRead);
  const open = element('button', 'notification-open');
  open.type = 'button';
  const title = element('span', 'notification-title', item.title);
  const text = element('span', 'notification-text');
  text.append(title, element('span', 'notification-body', item.body));
  const time = element('time', 'notification-time', relativeTime(item.timestamp));
  if (Number.isFinite(item.timestamp)) time.dateTime = new Date(item.timestamp * 1000).toISOString();
  open.append(element('span', 'notification-dot'), text, time);
  open.setAttribute('aria-label', `${item.isRead ? '' : 'Unread. '}${item.appName}: ${item.title}. ${item.body}`);
  open.addEventListener('click', () => openOne(item.id));
  const actions = element('div', 'notification-actions-row');
  const read = iconButton('notification-action notification-mark-read', 'check', `Mark ${item.title} as read`,
    () => act('notifications.markRead', { id: item.id }), { size: 'sm' });
  read.hidden = item.isRead;
  actions.append(read, iconButton('notification-action notification-dismiss', 'close', `Dismiss ${item.title}`,
    () => act('notifications.dismiss', { id: item.id }), { size: 'sm' }));
  row.append(open, actions);
  return row;
}

// The ids of the unread ones among `items`.
export function unreadIds(items) {
  return items.filter((item) => !item.isRead).map((item) => item.id);
}

function groupSection(group, act, openOne) {
  const section = element('section', 'notification-group');
  const header = element('header', 'notification-app');
  const name = element('h2', 'notification-app-name', group.appName);
  header.append(appIcon(group.icon), name);
  const unread = unreadIds(group.items);
  if (unread.length) {
    const button = element('button', 'notification-group-read', 'Mark read');
    button.type = 'button';
    button.setAttribute('aria-label', `Mark all of ${group.appName} as read`);
    button.addEventListener('click', () => act('notifications.markReadMany', { ids: unread }));
    header.append(button);
  }
  section.setAttribute('aria-label', group.appName);
  section.append(header, ...group.items.map((item) => notificationRow(item, act, openOne)));
  return section;
}

let stopFollowingPanel = null;
let stopClosing = null;

function headerButton(className, text) {
  const button = element('button', `notification-header-button ${className}`, text);
  button.type = 'button';
  return button;
}

export function renderNotifications(root) {
  const list = element('div', 'flyout-list notification-list');
  const clear = headerButton('notification-clear', 'Clear all');
  const readAll = headerButton('notification-read-all', 'Mark all as read');
  const actions = element('div', 'notification-actions');
  actions.append(readAll, clear);
  const header = element('div', 'notification-header');
  header.append(element('h1', 'panel-title', 'Notifications'), actions);
  const panel = mountFlyout(root, 'notifications', null, header, list);
  installGridKeys(list, '.notification-open');
  let unread = [];
  // The native side asks first, so the page can play its closing transition.
  if (stopClosing) stopClosing();
  stopClosing = onEvent('window.closeRequested', () => panel.classList.add('is-closing'));
  const fail = (method) => (error) => console.warn(`${method} failed`, error);
  const act = (method, data) => call(method, data).then(show).catch(fail(method));
  // Opening one brings its application forward; the panel has done its work and closes.
  const openOne = (id) => call('notifications.open', { id })
    .then((payload) => {
      show(payload);
      return call('window.close', { window: 'notifications' });
    })
    .catch(fail('notifications.open'));
  const show = (payload) => {
    const items = (payload && Array.isArray(payload.items)) ? payload.items : [];
    const hadFocus = list.contains(document.activeElement);
    list.replaceChildren(...(items.length ? groupByApplication(items).map((g) => groupSection(g, act, openOne))
      : [emptyState('No new notifications', 'You’re all caught up.', 'bell')]));
    list.dataset.state = items.length ? 'loaded' : 'empty';
    list.dataset.count = String(items.length);
    clear.disabled = !items.length;
    unread = unreadIds(items);
    readAll.disabled = unread.length === 0;
    list.dataset.unread = String(unread.length);
    if (hadFocus) (list.querySelector('.notification-open') || clear).focus();
  };
  readAll.addEventListener('click', () => act('notifications.markReadMany', { ids: unread }));
  clear.addEventListener('click', () => act('notifications.clear'));
  if (stopFollowingPanel) stopFollowingPanel();
  stopFollowingPanel = onEvent('notifications.changed', show);
  showLoading(list);
  call('notifications.list')
    .then((payload) => {
      show(payload);
      (list.querySelector('.notification-open') || readAll).focus();
    })
    .catch((error) => {
      list.replaceChildren(errorState(`Notifications could not be read (${error.message})`,
        'Allow Full Disk Access in Settings › Privacy & security, then open the panel again.'));
      list.dataset.state = 'unavailable';
    });
}

let stopFollowingCount = null;

// Keeps a badge on the taskbar's notification button with the unread count.
export function followUnreadCount(button) {
  const badge = element('span', 'taskbar-badge');
  badge.hidden = true;
  button.append(badge);
  const show = (payload) => {
    const count = (payload && payload.unreadCount) || 0;
    badge.textContent = count > 99 ? '99+' : String(count);
    badge.hidden = count === 0;
    button.dataset.unread = String(count);
  };
  if (stopFollowingCount) stopFollowingCount();
  stopFollowingCount = onEvent('notifications.changed', show);
  call('notifications.list').then(show).catch(() => show(null));
}
