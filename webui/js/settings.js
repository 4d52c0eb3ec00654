// The settings window: its own title bar, and the sections that reach the system: the taskbar's
// pins, the privacy permissions (status, asking for one, opening its pane of System Settings),
// trackpad middle click, and who is logged in.
//
// Statuses come from "permission.changed" (pushed when the page loads and after every request);
// the trackpad section shows "settings.snapshot" and follows "settings.changed".

import { call, onEvent, permissions } from './bridge.js';
import { pinsSection } from './settingsPins.js';
import { createTitleBar, focusWhenNotKey } from './windowTitleBar.js';

const PERMISSIONS = [
  ['accessibility', 'Accessibility'],
  ['inputMonitoring', 'Input Monitoring'],
  ['screenRecording', 'Screen Recording'],
  ['calendar', 'Calendars'],
  ['automation', 'Automation'],
  ['fullDiskAccess', 'Full Disk Access'],
];

export const GESTURES = [
  'twoFingerTap', 'threeFingerTap', 'fourFingerTap', 'fiveFingerTap',
  'twoFingerPress', 'threeFingerPress', 'fourFingerPress', 'fiveFingerPress',
];

const STATUS_TEXT = {
  granted: 'Allowed', denied: 'Not allowed', notDetermined: 'Not asked yet', restricted: 'Restricted',
  unsupported: 'Not available',
};

let stops = [];

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function button(label, onClick) {
  const node = element('button', 'settings-button', label);
  node.type = 'button';
  node.addEventListener('click', onClick);
  return node;
}

function permissionSection() {
  const section = element('section', 'settings-section settings-permissions');
  section.append(element('h2', undefined, 'Permissions'));
  const rows = new Map();
  for (const [kind, label] of PERMISSIONS) {
    const row = element('div', 'settings-row');
    row.dataset.permission = kind;
    const status = element('span', 'settings-status', '—');
    row.append(element('span', 'settings-label', label), status,
      button('Request', () => call('permission.request', { permission: kind }).catch(() => {})),
      button('Open settings', () => call('system.openSettings', { pane: kind }).catch(() => {})));
    rows.set(kind, status);
    section.append(row);
  }
  const show = (kind, value) => {
    const status = rows.get(kind);
    if (!status) return;
    status.textContent = STATUS_TEXT[value] || value;
    status.dataset.status = value;
  };
  for (const [kind, value] of Object.entries(permissions())) show(kind, value);
  stops.push(onEvent('permission.changed', (payload) => payload && show(payload.permission, payload.status)));
  return section;
}

function field(label, input) {
  const row = element('label', 'settings-row');
  row.append(element('span', 'settings-label', label), input);
  return row;
}

function trackpadSection() {
  const section = element('section', 'settings-section settings-trackpad');
  section.append(element('h2', undefined, 'Trackpad middle click'));
  const enabled = element('input');
  enabled.type = 'checkbox';
  const gesture = element('select');
  for (const name of GESTURES) gesture.append(new Option(name, name));
  const duration = element('input');
  duration.type = 'number';
  duration.min = '80';
  duration.max = '600';
  const movement = element('input');
  movement.type = 'number';
  movement.step = '0.5';
  movement.min = '0';
  const note = element('p', 'settings-note', '');
  const update = (path, value) => call('settings.update', { path, value })
    .then(() => { note.textContent = ''; })
    .catch((error) => { note.textContent = error.message; show(lastSettings); });
  enabled.addEventListener('change', () => update('trackpad.middleClick.enabled', enabled.checked));
  gesture.addEventListener('change', () => update('trackpad.middleClick.gesture', gesture.value));
  duration.addEventListener('change', () => update('trackpad.middleClick.maxDurationMs', Number(duration.value)));
  movement.addEventListener('change', () => update('trackpad.middleClick.maxMovement', Number(movement.value)));
  let lastSettings = null;
  const show = (settings) => {
    const middleClick = settings && settings.trackpad && settings.trackpad.middleClick;
    if (!middleClick) return;
    lastSettings = settings;
    enabled.checked = middleClick.enabled;
    gesture.value = middleClick.gesture;
    duration.value = String(middleClick.maxDurationMs);
    movement.value = String(middleClick.maxMovement);
  };
  section.append(field('Enabled', enabled), field('Gesture', gesture), field('Longest tap (ms)', duration),
    field('Most movement', movement), note);
  call('settings.snapshot').then(show).catch(() => {});
  stops.push(onEvent('settings.changed', show));
  return section;
}

function profileSection() {
  const section = element('section', 'settings-section settings-profile');
  const line = element('p', 'settings-note', '');
  section.append(element('h2', undefined, 'Account'), line);
  call('system.userProfile')
    .then((profile) => {
      if (!profile || typeof profile.userName !== 'string') return;
      line.textContent = `${profile.fullName} (${profile.userName})${profile.isAdmin ? ' · Administrator' : ''}`;
    })
    .catch(() => {});
  section.append(button('AirDrop', () => call('system.openAirDrop').catch(() => {})));
  return section;
}

export function renderSettings(root) {
  for (const stop of stops) stop();
  stops = [];
  const panel = element('section', 'panel panel-settings');
  panel.dataset.kind = 'settings';
  const pins = pinsSection();
  stops.push(pins.stop);
  panel.append(element('h1', 'panel-title', 'Settings'), profileSection(), pins.section, permissionSection(),
    trackpadSection());
  root.replaceChildren(createTitleBar('settings', 'Settings'), panel);
  focusWhenNotKey('settings');
}
