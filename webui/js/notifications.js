// The notifications panel: Notification Center's notifications grouped by application, newest
// first, each with its icon, title, body and time; a click opens one, a button dismisses one, an
// unread one has a "Mark as read" button, each group and the panel a "Mark all as read", and
// "Clear all" clears them. The taskbar's notification button shows how many are unread.

import { call, onEvent } from './bridge.js';
import { element, mountFlyout } from './flyout.js';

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

function icon(src, className) {
  const image = element('img', className);
  image.alt = '';
  if (src) image.src = `data:image/png;base64,${src}`;
  return image;
}

function notificationRow(item, act) {
  const row = element('div', 'notification');
  row.dataset.id = item.id;
  row.classList.toggle('is-unread', !item.isRead);
  const open = element('button', 'notification-open');
  open.type = 'button';
  const text = element('span', 'notification-text');
  text.append(element('span', 'notification-title', item.title), element('span', 'notification-body', item.body));
  open.append(text, element('time', 'notification-time', relativeTime(item.timestamp)));
  open.addEventListener('click', () => act('notifications.open', { id: item.id }));
  const read = element('button', 'notification-mark-read', '✓');
  read.type = 'button';
  read.title = 'Mark as read';
  read.hidden = item.isRead;
  read.setAttribute('aria-label', `Mark ${item.title} as read`);
  read.addEventListener('click', () => act('notifications.markRead', { id: item.id }));
  const dismiss = element('button', 'notification-dismiss', '✕');
  dismiss.type = 'button';
  dismiss.title = 'Dismiss';
  dismiss.setAttribute('aria-label', `Dismiss ${item.title}`);
  dismiss.addEventListener('click', () => act('notifications.dismiss', { id: item.id }));
  row.append(open, read, dismiss);
  return row;
}

// The ids of the unread ones among `items`.
export function unreadIds(items) {
  return items.filter((item) => !item.isRead).map((item) => item.id);
}

function markAllButton(className, ids, act) {
  const button = element('button', className, 'Mark all as read');
  button.type = 'button';
  button.disabled = ids.length === 0;
  button.addEventListener('click', () => act('notifications.markReadMany', { ids }));
  return button;
}

function groupSection(group, act) {
  const section = element('section', 'notification-group');
  const header = element('header', 'notification-app');
  header.append(icon(group.icon, 'notification-icon'), element('span', 'notification-app-name', group.appName));
  const unread = unreadIds(group.items);
  if (unread.length) header.append(markAllButton('notification-group-read', unread, act));
  section.append(header, ...group.items.map((item) => notificationRow(item, act)));
  return section;
}

let stopFollowingPanel = null;

export function renderNotifications(root) {
  const list = element('div', 'flyout-list notification-list');
  const clear = element('button', 'notification-clear', 'Clear all');
  clear.type = 'button';
  const readAll = element('button', 'notification-read-all', 'Mark all as read');
  readAll.type = 'button';
  const actions = element('div', 'notification-actions');
  actions.append(readAll, clear);
  const panel = mountFlyout(root, 'notifications', 'Notifications', actions, list);
  let unread = [];
  // The native side asks first, so the page can play its closing transition.
  onEvent('window.closeRequested', () => panel.classList.add('is-closing'));
  const show = (payload) => {
    const items = (payload && payload.items) || [];
    const act = (method, data) => call(method, data).then(show).catch((error) => {
      console.warn(`${method} failed`, error);
    });
    list.replaceChildren(...(items.length ? groupByApplication(items).map((g) => groupSection(g, act))
      : [element('p', 'flyout-note', 'No new notifications')]));
    list.dataset.state = items.length ? 'loaded' : 'empty';
    list.dataset.count = String(items.length);
    clear.disabled = !items.length;
    unread = unreadIds(items);
    readAll.disabled = unread.length === 0;
    list.dataset.unread = String(unread.length);
  };
  readAll.addEventListener('click', () => call('notifications.markReadMany', { ids: unread }).then(show)
    .catch((error) => console.warn('notifications.markReadMany failed', error)));
  clear.addEventListener('click', () => call('notifications.clear').then(show).catch((error) => {
    console.warn('notifications.clear failed', error);
  }));
  if (stopFollowingPanel) stopFollowingPanel();
  stopFollowingPanel = onEvent('notifications.changed', show);
  list.replaceChildren(element('p', 'flyout-note', 'Loading…'));
  call('notifications.list').then(show).catch((error) => {
    list.replaceChildren(element('p', 'flyout-note', `No new notifications (${error.message})`));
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
