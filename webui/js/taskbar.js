// The taskbar panel: a start button, what the settings say about the taskbar, and a clock.
//
// It asks for "settings.snapshot" once and follows "settings.changed", so what it shows is always
// what the native side holds. Nothing here touches the document until `renderTaskbar` runs.

import { call, onEvent } from './bridge.js';

let clockTimer = null;
let stopFollowingSettings = null;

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
}

// Writes the text only when it differs: every write makes the page paint again and send the
// native side a new frame, which an idle taskbar should not do every second for the same minute.
export function showText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

function startClock(clock) {
  const tick = () => {
    const text = clockText(new Date());
    showText(clock.time, text.time);
    showText(clock.date, text.date);
  };
  tick();
  clockTimer = setInterval(tick, 1000);
}

export function renderTaskbar(root) {
  if (clockTimer !== null) clearInterval(clockTimer);
  if (stopFollowingSettings !== null) stopFollowingSettings();

  const panel = element('section', 'panel panel-taskbar');
  panel.dataset.kind = 'taskbar';
  panel.dataset.settings = 'loading';

  const start = element('button', 'taskbar-start');
  start.type = 'button';
  start.title = 'Start';
  start.setAttribute('aria-label', 'Start');
  for (let i = 0; i < 4; i += 1) start.append(element('span', 'taskbar-start-tile'));
  start.addEventListener('click', () => {
    call('window.open', { window: 'start' }).catch((error) => console.warn('Start did not open', error));
  });

  const list = element('div', 'taskbar-settings');
  list.append(element('span', 'taskbar-note', 'Reading settings…'));

  const clockBox = element('div', 'taskbar-clock');
  const clock = { time: element('time', 'taskbar-time'), date: element('span', 'taskbar-date') };
  clockBox.append(clock.time, clock.date);

  panel.append(start, list, clockBox);
  root.replaceChildren(panel);
  startClock(clock);

  stopFollowingSettings = onEvent('settings.changed', (payload) => showSettings(panel, list, payload));
  call('settings.snapshot')
    .then((snapshot) => showSettings(panel, list, snapshot))
    .catch((error) => {
      panel.dataset.settings = 'failed';
      list.replaceChildren(element('span', 'taskbar-note', `Settings unavailable: ${error.message}`));
    });
}
