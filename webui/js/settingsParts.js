// The settings window's parts that show the machine rather than the settings document: the
// overview's quick settings, the display, the privacy permissions, the account and the about box.
// Each returns { node, stop } where `stop` ends what it follows.

import { call, onEvent, permissions } from './bridge.js';
import { element } from './flyout.js';
import { makeSwitch, settingsRow } from './settingsControls.js';

const PERMISSIONS = [
  ['accessibility', 'Accessibility', 'Moves and closes other apps’ windows'],
  ['inputMonitoring', 'Input Monitoring', 'Trackpad middle click'],
  ['screenRecording', 'Screen Recording', 'Window previews'],
  ['calendar', 'Calendars', 'Events in the calendar flyout'],
  ['automation', 'Automation', 'Controls the Dock and media apps'],
  ['fullDiskAccess', 'Full Disk Access', 'Reads Notification Center'],
];

export const STATUS_TEXT = {
  granted: 'Allowed', denied: 'Not allowed', notDetermined: 'Not asked yet', restricted: 'Restricted',
  unsupported: 'Not available',
};

function button(label, onClick, className = 'settings-button') {
  const node = element('button', className, label);
  node.type = 'button';
  node.addEventListener('click', onClick);
  return node;
}

function readingRow(label, id) {
  const value = element('output', 'settings-reading', '—');
  value.id = id;
  value.setAttribute('aria-label', label);
  return { node: settingsRow(label, value), value };
}

function switchRow(label, id, onToggle) {
  const control = makeSwitch(id, onToggle);
  return { node: settingsRow(label, control.button, { forId: id }), show: control.show };
}

function sliderRow(label, id, method) {
  const box = element('span', 'settings-slider');
  const input = element('input', 'settings-range');
  input.type = 'range';
  input.id = id;
  input.min = '0';
  input.max = '100';
  const value = element('span', 'settings-unit', '—');
  box.append(input, value);
  const node = settingsRow(label, box, { forId: id });
  input.addEventListener('input', () => { value.textContent = `${input.value}%`; });
  const show = (reading) => {
    input.disabled = typeof reading !== 'number';
    if (typeof reading !== 'number' || document.activeElement === input) return;
    input.value = String(Math.round(reading));
    value.textContent = `${Math.round(reading)}%`;
  };
  return { node, show, input, method };
}

// Follows the quick-settings state for the rows that show it.
function followMachine(show) {
  const stop = onEvent('quickSettings.stateChanged', show);
  call('quickSettings.state').then(show).catch(() => show({}));
  return stop;
}

function wireSlider(slider, show) {
  slider.input.addEventListener('change', () => call(slider.method, { value: Number(slider.input.value) })
    .then(show).catch(() => call('quickSettings.state').then(show).catch(() => {})));
}

export function quickPart() {
  const node = element('div', 'settings-part');
  let show = () => {};
  const act = (pending) => pending.then((state) => show(state))
    .catch(() => call('quickSettings.state').then(show).catch(() => {}));
  const wifi = switchRow('Wi-Fi', 'dashboard-wifi', (on) => act(call('quickSettings.setWifiPower', { enabled: on })));
  const bluetooth = switchRow('Bluetooth', 'dashboard-bluetooth',
    (on) => act(call('quickSettings.setBluetoothPower', { enabled: on })));
  const focus = switchRow('Do Not Disturb', 'dashboard-focus', (on) => act(call('quickSettings.setFocus', { enabled: on })));
  const brightness = sliderRow('Brightness', 'dashboard-brightness', 'quickSettings.setBrightness');
  show = (state) => {
    const s = state || {};
    wifi.show(s.wifiOn);
    bluetooth.show(s.bluetoothOn);
    focus.show(s.focusActive);
    brightness.show(s.brightness);
  };
  wireSlider(brightness, (state) => show(state));
  node.append(wifi.node, bluetooth.node, focus.node, brightness.node);
  return { node, stop: followMachine((state) => show(state)) };
}

// "2560 × 1440", "60 Hz", or null when the reading is missing.
export function displayReadings(state) {
  const s = state || {};
  return {
    resolution: s.displayWidth && s.displayHeight ? `${s.displayWidth} × ${s.displayHeight}` : null,
    refreshRate: typeof s.displayRefreshRate === 'number' ? `${Math.round(s.displayRefreshRate)} Hz` : null,
    name: typeof s.displayName === 'string' && s.displayName ? s.displayName : null,
  };
}

export function displayPart() {
  const node = element('div', 'settings-part');
  const name = readingRow('Display', 'display-name');
  const brightness = sliderRow('Brightness', 'display-brightness', 'quickSettings.setBrightness');
  const trueTone = readingRow('True Tone', 'display-true-tone');
  trueTone.value.textContent = 'Not available on this display';
  const resolution = readingRow('Resolution', 'display-resolution');
  const refresh = readingRow('Refresh rate', 'display-refresh-rate');
  const show = (state) => {
    const readings = displayReadings(state);
    name.value.textContent = readings.name || 'Unknown';
    resolution.value.textContent = readings.resolution || 'Unknown';
    refresh.value.textContent = readings.refreshRate || 'Unknown';
    brightness.show(state && state.brightness);
  };
  wireSlider(brightness, show);
  node.append(name.node, brightness.node, trueTone.node, resolution.node, refresh.node);
  return { node, stop: followMachine(show) };
}

export function permissionsPart() {
  const node = element('div', 'settings-part settings-permissions');
  const rows = new Map();
  for (const [kind, label, use] of PERMISSIONS) {
    const item = element('div', 'settings-row settings-permission');
    item.dataset.permission = kind;
    const text = element('div', 'settings-row-text');
    text.append(element('span', 'settings-label', label), element('span', 'settings-help', use));
    const status = element('span', 'settings-status', '—');
    const actions = element('span', 'settings-actions');
    actions.append(button('Request', () => call('permission.request', { permission: kind }).catch(() => {})),
      button('Open System Settings', () => call('system.openSettings', { pane: kind }).catch(() => {})));
    item.append(text, status, actions);
    rows.set(kind, status);
    node.append(item);
  }
  const show = (kind, value) => {
    const status = rows.get(kind);
    if (!status) return;
    status.textContent = STATUS_TEXT[value] || value;
    status.dataset.status = value;
  };
  for (const [kind, value] of Object.entries(permissions())) show(kind, value);
  const stop = onEvent('permission.changed', (payload) => payload && show(payload.permission, payload.status));
  return { node, stop };
}

export function accountPart() {
  const node = element('div', 'settings-part settings-profile');
  const line = element('p', 'settings-note', 'Loading…');
  call('system.userProfile')
    .then((profile) => {
      if (!profile || typeof profile.userName !== 'string') throw new Error('no profile');
      const role = profile.isAdmin ? ' · Administrator' : '';
      line.textContent = `${profile.fullName || profile.userName} (${profile.userName})${role}`;
    })
    .catch(() => { line.textContent = 'The account could not be read.'; });
  const actions = element('div', 'settings-actions');
  actions.append(button('Open AirDrop', () => call('system.openAirDrop').catch(() => {})),
    button('Login items…', () => call('system.openLoginItems').catch(() => {})));
  node.append(line, actions);
  return { node, stop: () => {} };
}

export function aboutPart(snapshotAbout) {
  const node = element('div', 'settings-part settings-about');
  const rows = [['Version', 'version'], ['Build', 'build'], ['Bundle identifier', 'bundleId']].map(([label, key]) => {
    const reading = readingRow(label, `about-${key}`);
    node.append(reading.node);
    return [key, reading.value];
  });
  const show = (about) => {
    for (const [key, value] of rows) value.textContent = (about && about[key]) || '—';
  };
  show(snapshotAbout);
  return { node, show, stop: () => {} };
}
