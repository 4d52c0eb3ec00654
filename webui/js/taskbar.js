// The taskbar panel: the start and search buttons with the application buttons, centred or at the
// left as the settings say, and at the right end the tray, the quick-settings button, the clock
// that opens the calendar, the notification button and the desktop corner.
//
// It asks for "settings.snapshot" once and follows "settings.changed", so its layout is always the
// one the native side holds. A flyout button opens its flyout and reports itself as the flyout's
// anchor ("window.setAnchor"), or closes it when it is open; "window.close" events say which
// flyouts closed by themselves. Nothing here touches the document until `renderTaskbar` runs.

import { call, onEvent } from './bridge.js';
import { installContextMenus } from './contextMenus.js';
import { showText } from './domWrites.js';
import { element } from './flyout.js';
import { anchorOf, createFlyoutToggle } from './flyoutToggle.js';
import { icon } from './icons.js';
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
// without this page having opened it (the native side opened it) is closed rather than opened. The
// three requests go out together and are answered in order, so the status tells what stood before
// the opening: a flyout that was closed shows at once, at its anchor, without waiting for a reply.
function toggleFlyout(kind, button) {
  const action = toggle.click(kind);
  if (action === 'close') {
    closeFlyout(kind);
  } else if (action === 'open') {
    const status = call('window.status', { window: kind });
    const opened = call('window.open', { window: kind });
    const anchored = call('window.setAnchor', { window: kind, anchor: anchorOf(button) });
    status
      .then((before) => {
        if (!before.isVisible) return Promise.all([opened, anchored]);
        toggle.click(kind);
        return closeFlyout(kind);
      })
      .catch(warn(`${kind} did not open`));
    // Whichever the status says, each reply is awaited above or ends here without a stray warning.
    opened.catch(() => {});
    anchored.catch(() => {});
  }
}

function flyoutButton(kind, label, ...content) {
  const button = element('button', `taskbar-button taskbar-${kind}`);
  button.type = 'button';
  button.title = label;
  button.dataset.flyout = kind;
  button.setAttribute('aria-label', label);
  button.setAttribute('aria-haspopup', 'dialog');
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

// Each setting's words, its default first.
const LAYOUT_CHOICES = {
  alignment: ['center', 'left'],
  size: ['medium', 'small', 'large'],
  combineMode: ['never', 'overflow', 'auto', 'always'],
};

// What the taskbar's layout takes from a settings snapshot, as the panel's data attributes. A
// missing or unknown value gives the default, so a partial answer still lays the bar out.
export function taskbarLayout(snapshot) {
  const taskbar = (snapshot && snapshot.taskbar) || {};
  const choice = (key) => (LAYOUT_CHOICES[key].includes(taskbar[key]) ? taskbar[key] : LAYOUT_CHOICES[key][0]);
  const flag = (key) => String(taskbar[key] !== false);
  return {
    alignment: choice('alignment'),
    size: choice('size'),
    combineMode: choice('combineMode'),
    badges: flag('showBadges'),
    desktopCorner: flag('showDesktopCorner'),
  };
}

function showSettings(panel, snapshot) {
  Object.assign(panel.dataset, taskbarLayout(snapshot));
  panel.dataset.settings = 'loaded';
  if (taskbarApps !== null) taskbarApps.applySettings(snapshot);
}

// Milliseconds from a moment to just after the next minute begins. The clock shows no seconds, so
// it wakes once a minute rather than every second.
export function nextMinuteDelay(date) {
  return 60000 - (date.getSeconds() * 1000 + date.getMilliseconds()) + 20;
}

function startClock(clock, button) {
  const tick = () => {
    const now = new Date();
    const text = clockText(now);
    showText(clock.time, text.time);
    showText(clock.date, text.date);
    const label = `${now.toLocaleDateString(undefined, { dateStyle: 'full' })}, ${text.time}`;
    if (button.getAttribute('aria-label') !== label) button.setAttribute('aria-label', label);
    clockTimer = setTimeout(tick, nextMinuteDelay(now));
  };
  tick();
}

// The language button shows the current input source's short name, and hides while none is known.
function followLanguage(node, button) {
  const show = (payload) => {
    const name = currentShortName(payload) || '';
    showText(node, name);
    button.hidden = name === '';
  };
  if (stopFollowingSources !== null) stopFollowingSources();
  stopFollowingSources = onEvent('language.sourcesChanged', show);
  call('language.sources').then(show).catch(warn('the input sources are unknown'));
}

// The corner at the far right: a click minimises every window that shows, and a second click
// brings back the ones it minimised.
function desktopCorner() {
  const corner = element('button', 'taskbar-desktop-corner');
  corner.type = 'button';
  corner.title = 'Show desktop';
  corner.setAttribute('aria-label', 'Show desktop');
  let hidden = [];
  corner.addEventListener('click', async () => {
    try {
      const restoring = hidden.length > 0;
      let ids = hidden;
      if (!restoring) {
        const items = await call('taskbar.items');
        ids = ((items && items.windows) || []).filter((win) => !win.isMinimized).map((win) => win.id);
      }
      hidden = restoring ? [] : ids;
      await Promise.all(ids.map((windowId) => call('window.minimize', { windowId, minimized: !restoring })));
    } catch (error) {
      warn('the desktop did not show')(error);
    }
  });
  return corner;
}

function startGroup() {
  const start = flyoutButton('start', 'Start', icon('start', { size: 'lg', className: 'taskbar-start-logo' }));
  start.classList.add('taskbar-start');
  const search = flyoutButton('search', 'Search', icon('search', { size: 'lg' }));
  return [start, search];
}

function trayGroup() {
  const tray = element('div', 'taskbar-tray');
  const chevron = flyoutButton('tray', 'Show hidden icons', icon('chevronUp'));
  const languageName = element('span', 'taskbar-text taskbar-language-name', '');
  const language = flyoutButton('language', 'Input language', languageName);
  followLanguage(languageName, language);
  const quick = flyoutButton('quickSettings', 'Quick settings', icon('wifi'), icon('volume'), icon('battery'));
  const clock = { time: element('time', 'taskbar-time'), date: element('span', 'taskbar-date') };
  const clockBox = flyoutButton('calendar', 'Calendar', clock.time, clock.date);
  clockBox.classList.add('taskbar-clock');
  const notifications = flyoutButton('notifications', 'Notifications', icon('bell'));
  followUnreadCount(notifications);
  tray.append(chevron, trayIcons(chevron), language, quick, clockBox, notifications);
  startClock(clock, clockBox);
  return tray;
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
  panel.setAttribute('role', 'toolbar');
  panel.setAttribute('aria-label', 'Taskbar');
  Object.assign(panel.dataset, taskbarLayout(null));

  if (taskbarApps !== null) taskbarApps.dispose();
  taskbarApps = createTaskbarApps();

  const centre = element('div', 'taskbar-center');
  centre.append(...startGroup(), taskbarApps.node, attachCenterOverflow(taskbarApps.node));
  const end = element('div', 'taskbar-end');
  end.append(trayGroup(), desktopCorner());
  // The empty stretch before the centred buttons; a right click there opens the taskbar's menu.
  const lead = element('div', 'taskbar-empty');

  panel.append(lead, centre, end);
  installContextMenus(panel);
  installWindowGestures(panel);
  call('window.displayId')
    .then((result) => { panel.dataset.displayId = result.displayId === null ? '' : String(result.displayId); })
    .catch(warn('the display is unknown'));
  root.replaceChildren(panel);
  attachWindowPreviews(panel);

  stopFollowingSettings = onEvent('settings.changed', (payload) => showSettings(panel, payload));
  call('settings.snapshot')
    .then((snapshot) => showSettings(panel, snapshot))
    .catch((error) => {
      panel.dataset.settings = 'failed';
      warn('the taskbar settings are unknown')(error);
    });
}
