// The taskbar panel: a start button, what the settings say about the taskbar, the buttons of the
// flyouts and a clock that opens the calendar.
//
// It asks for "settings.snapshot" once and follows "settings.changed", so what it shows is always
// what the native side holds. A flyout button opens its flyout and reports itself as the flyout's
// anchor ("window.setAnchor"), or closes it when it is open; "window.close" events say which
// flyouts closed by themselves. Nothing here touches the document until `renderTaskbar` runs.

import { call, onEvent } from './bridge.js';
import { installContextMenus } from './contextMenus.js';
import { anchorOf, createFlyoutToggle } from './flyoutToggle.js';
import { currentShortName } from './language.js';
import { trayIcons } from './taskbarTray.js';
import { createTaskbarApps } from './taskbarApps.js';
import { attachWindowPreviews } from './windowPreviews.js';
import { followUnreadCount } from './notifications.js';
import { attachCenterOverflow } from './taskbarOverflow.js';
import { installWindowGestures } from './taskbarWindowGestures.js';

let clockTimer = null;
let stopFollowingSettings = null;
let stopFollowingCloses = null;
let stopFollowingSources = null;
let taskbarApps = null;
const toggle = createFlyoutToggle();

function warn(what) {
  return (error) => console.warn(what, error);
}

function closeFlyout(kind) {
  call('window.close', { window: kind }).catch(warn(`${kind} did not close`));
}

// Opens the flyout at the button, or closes it when it is open. A flyout that is already showing
// without this page having opened it (the native side opened it) is closed rather than opened.
function toggleFlyout(kind, button) {
  const action = toggle.click(kind);
  if (action === 'close') {
    closeFlyout(kind);
  } else if (action === 'open') {
    call('window.status', { window: kind })
      .then((status) => {
        if (status.isVisible) {
          toggle.click(kind);
          return closeFlyout(kind);
        }
        return call('window.open', { window: kind })
          .then(() => call('window.setAnchor', { window: kind, anchor: anchorOf(button) }));
      })
      .catch(warn(`${kind} did not open`));
  }
}

function flyoutButton(kind, label, ...content) {
  const button = element('button', `taskbar-button taskbar-${kind}`);
  button.type = 'button';
  button.title = label;
  button.dataset.flyout = kind;
  button.setAttribute('aria-label', label);
  button.append(...content);
  button.addEventListener('click', () => toggleFlyout(kind, button));
  return button;
}

// The clock's two lines for a moment: the time (hours and minutes) and the date.
export function clockText(date, locale) {
  return {
    time: date.toLocaleTimeString(locale, { hour: '2-digit', minute: '2-digit' }),
    date: date.toLocaleDateString(locale, { year: 'numeric', month: '2-digit', day: '2-digit' }),
  };
}

// The taskbar settings of a "settings.snapshot" result as labelled values, in display order.
// Missing sections or keys show as "?", so a partial answer is visible rather than hidden.
export function settingsSummary(snapshot) {
  const taskbar = (snapshot && snapshot.taskbar) || {};
  const about = (snapshot && snapshot.about) || {};
  const shown = (value) => (value === undefined || value === null ? '?' : String(value));
  const onOff = (value) => (value === undefined ? '?' : value ? 'on' : 'off');
  return [
    ['Theme', shown(taskbar.theme)],
    ['Alignment', shown(taskbar.alignment)],
    ['Size', shown(taskbar.size)],
    ['Auto-hide', onOff(taskbar.autoHide)],
    ['Version', shown(about.version)],
  ];
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function showSettings(panel, list, snapshot) {
  const chips = settingsSummary(snapshot).map(([label, value]) => {
    const chip = element('span', 'taskbar-chip');
    chip.append(element('span', 'taskbar-chip-label', label), element('span', 'taskbar-chip-value', value));
    return chip;
  });
  list.replaceChildren(...chips);
  const taskbar = (snapshot && snapshot.taskbar) || {};
  panel.dataset.alignment = taskbar.alignment || 'center';
  panel.dataset.size = taskbar.size || 'medium';
  panel.dataset.settings = 'loaded';
  if (taskbarApps !== null) taskbarApps.applySettings(snapshot);
}

// Writes the text only when it differs: every write makes the page paint again and send the
// native side a new frame, which an idle taskbar should not do every second for the same minute.
export function showText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

// Milliseconds from a moment to just after the next minute begins. The clock shows no seconds, so
// it wakes once a minute rather than every second.
export function nextMinuteDelay(date) {
  return 60000 - (date.getSeconds() * 1000 + date.getMilliseconds()) + 20;
}

function startClock(clock) {
  const tick = () => {
    const now = new Date();
    const text = clockText(now);
    showText(clock.time, text.time);
    showText(clock.date, text.date);
    clockTimer = setTimeout(tick, nextMinuteDelay(now));
  };
  tick();
}

// The language button shows the current input source's short name, blank when none is known.
function followLanguage(node) {
  const show = (payload) => showText(node, currentShortName(payload) || '');
  if (stopFollowingSources !== null) stopFollowingSources();
  stopFollowingSources = onEvent('language.sourcesChanged', show);
  call('language.sources').then(show).catch(warn('the input sources are unknown'));
}

export function renderTaskbar(root) {
  if (clockTimer !== null) clearTimeout(clockTimer);
  if (stopFollowingSettings !== null) stopFollowingSettings();
  if (stopFollowingCloses !== null) stopFollowingCloses();
  stopFollowingCloses = onEvent('window.close', (payload) => {
    if (payload && typeof payload.window === 'string') toggle.closed(payload.window);
  });

  const panel = element('section', 'panel panel-taskbar');
  panel.dataset.kind = 'taskbar';
  panel.dataset.settings = 'loading';

  const tiles = [0, 1, 2, 3].map(() => element('span', 'taskbar-start-tile'));
  const start = flyoutButton('start', 'Start', ...tiles);
  start.classList.add('taskbar-start');
  const search = flyoutButton('search', 'Search', element('span', 'taskbar-glyph', '⌕'));

  const list = element('div', 'taskbar-settings');
  list.append(element('span', 'taskbar-note', 'Reading settings…'));

  const clock = { time: element('time', 'taskbar-time'), date: element('span', 'taskbar-date') };
  const clockBox = flyoutButton('calendar', 'Calendar', clock.time, clock.date);
  clockBox.classList.add('taskbar-clock');

  const language = element('span', 'taskbar-glyph taskbar-text taskbar-language-name', '');
  followLanguage(language);

  const notifications = flyoutButton('notifications', 'Notifications', element('span', 'taskbar-glyph', '◻'));
  const tray = element('div', 'taskbar-tray');
  const chevron = flyoutButton('tray', 'Hidden icons', element('span', 'taskbar-glyph', '⌃'));
  tray.append(
    chevron, trayIcons(chevron),
    flyoutButton('language', 'Input language', language),
    flyoutButton('quickSettings', 'Quick settings', element('span', 'taskbar-glyph', '◔ ◑')),
    clockBox,
    notifications,
  );
  followUnreadCount(notifications);

  if (taskbarApps !== null) taskbarApps.dispose();
  taskbarApps = createTaskbarApps();

  panel.append(start, search, taskbarApps.node, attachCenterOverflow(taskbarApps.node), list, tray);
  installContextMenus(panel);
  installWindowGestures(panel);
  call('window.displayId')
    .then((result) => { panel.dataset.displayId = result.displayId === null ? '' : String(result.displayId); })
    .catch(warn('the display is unknown'));
  root.replaceChildren(panel);
  attachWindowPreviews(panel);
  startClock(clock);

  stopFollowingSettings = onEvent('settings.changed', (payload) => showSettings(panel, list, payload));
  call('settings.snapshot')
    .then((snapshot) => showSettings(panel, list, snapshot))
    .catch((error) => {
      panel.dataset.settings = 'failed';
      list.replaceChildren(element('span', 'taskbar-note', `Settings unavailable: ${error.message}`));
    });
}
