// The quick-settings flyout: the media card when something plays, toggle tiles for Wi-Fi,
// Bluetooth, Focus and Night Shift, sliders for volume and brightness, the machine's readings
// (battery, processor, memory, graphics, storage, network), and a bar with lock, sleep and the
// button that opens the settings window.
//
// It asks for "quickSettings.state" once and then follows "quickSettings.stateChanged"; a change the
// user makes is sent as its request and the panel shows the state that request answers, so what it
// shows is always a reading of the native side, never a guess.

import { call, onEvent } from './bridge.js';
import { element, mountFlyout } from './flyout.js';
import { showAttribute, showProperty, showText } from './domWrites.js';
import { icon, iconButton } from './icons.js';
import { SKELETON_DELAY_MS } from './listStates.js';
import { MediaControls } from './media.js';

let stopFollowing = null;

const isNumber = (value) => typeof value === 'number' && Number.isFinite(value);
const percent = (value) => (isNumber(value) ? `${Math.round(value)}%` : '—');

// Bytes per second as a short rate ("1.2 MB/s").
export function rateText(bps) {
  if (!isNumber(bps)) return '—';
  const units = ['B/s', 'KB/s', 'MB/s', 'GB/s'];
  let value = bps;
  let unit = 0;
  while (value >= 1000 && unit < units.length - 1) {
    value /= 1000;
    unit += 1;
  }
  return `${value >= 10 || unit === 0 ? Math.round(value) : value.toFixed(1)} ${units[unit]}`;
}

// The battery line of a state: "82% · 4 h 14 min left", "Charging · 95%", or null without a battery.
export function batteryText(state) {
  if (!state || !isNumber(state.batteryPercent)) return null;
  const level = percent(state.batteryPercent);
  const minutes = state.batteryTimeRemainingMinutes;
  if (state.batteryIsCharging) return `Charging · ${level}`;
  if (!isNumber(minutes)) return level;
  const hours = Math.floor(minutes / 60);
  return `${level} · ${hours ? `${hours} h ` : ''}${minutes % 60} min left`;
}

// The tiles: label, icon, state key, subtitle, and the request that changes it.
export const TILES = [
  { key: 'wifiOn', label: 'Wi-Fi', icon: 'wifi', detail: (s) => (s.wifiOn ? s.wifiSSID || 'On' : 'Off'),
    change: (on) => call('quickSettings.setWifiPower', { enabled: on }) },
  { key: 'bluetoothOn', label: 'Bluetooth', icon: 'bluetooth', detail: (s) => (s.bluetoothOn ? 'On' : 'Off'),
    change: (on) => call('quickSettings.setBluetoothPower', { enabled: on }) },
  { key: 'focusActive', label: 'Focus', icon: 'bellOff', detail: (s) => (s.focusActive ? 'Do Not Disturb' : 'Off'),
    change: (on) => call('quickSettings.setFocus', { enabled: on }) },
  { key: 'nightShiftActive', label: 'Night Shift', icon: 'moon',
    detail: (s) => (s.nightShiftActive ? s.nightShiftStatusText || 'On' : 'Off'),
    change: () => call('quickSettings.toggleNightShift') },
];

// A tile's view of a state: whether it can be used, is on, and what its second line says.
export function tileView(tile, state) {
  const known = typeof (state && state[tile.key]) === 'boolean';
  return { known, on: known && state[tile.key], detail: known ? tile.detail(state) : 'Unavailable' };
}

const SLIDERS = [
  { key: 'volume', label: 'Volume', icon: 'volume', method: 'quickSettings.setVolume' },
  { key: 'brightness', label: 'Brightness', icon: 'sun', method: 'quickSettings.setBrightness' },
];

// The readings in the order they show: label, icon, value in words, and a share (0...100) for the
// meter when the reading is one. A reading the Mac cannot make says "Not available".
export function readings(state) {
  const s = state || {};
  const share = (value) => (isNumber(value) ? Math.max(0, Math.min(100, value)) : null);
  const battery = batteryText(s);
  const network = isNumber(s.networkDownloadBps) || isNumber(s.networkUploadBps)
    ? `↓ ${rateText(s.networkDownloadBps)}  ↑ ${rateText(s.networkUploadBps)}` : null;
  return [
    { key: 'battery', label: 'Battery', icon: 'battery', text: battery || 'No battery',
      share: share(s.batteryPercent) },
    { key: 'cpu', label: 'Processor', icon: 'cpu', text: isNumber(s.cpuUsagePercent) ? percent(s.cpuUsagePercent) : null,
      share: share(s.cpuUsagePercent) },
    { key: 'memory', label: 'Memory', icon: 'memory',
      text: isNumber(s.memoryUsagePercent) ? percent(s.memoryUsagePercent) : null, share: share(s.memoryUsagePercent) },
    { key: 'gpu', label: 'Graphics', icon: 'desktop', text: isNumber(s.gpuUsagePercent) ? percent(s.gpuUsagePercent) : null,
      share: share(s.gpuUsagePercent) },
    { key: 'storage', label: 'Storage', icon: 'storage',
      text: isNumber(s.storageUsagePercent) ? `${percent(s.storageUsagePercent)} used` : null,
      share: share(s.storageUsagePercent) },
    { key: 'network', label: 'Network', icon: 'download', text: network, share: null },
  ].map((reading) => ({ ...reading, text: reading.text || 'Not available' }));
}

// The machine in one line: its name, processor, system and display.
export function deviceLine(state) {
  const s = state || {};
  const parts = [s.deviceName, s.cpuName, s.osVersion].filter((part) => typeof part === 'string' && part);
  if (s.displayWidth && s.displayHeight) {
    const rate = isNumber(s.displayRefreshRate) ? ` @ ${Math.round(s.displayRefreshRate)} Hz` : '';
    parts.push(`${s.displayName || 'Display'} ${s.displayWidth}×${s.displayHeight}${rate}`);
  }
  if (typeof s.firewallEnabled === 'boolean') parts.push(`Firewall ${s.firewallEnabled ? 'on' : 'off'}`);
  return parts.join(' · ');
}

// Opens the settings window in front and closes this flyout, as opening anything from a flyout does.
export function openSettingsWindow(from) {
  return call('window.open', { window: 'settings' })
    .then(() => call('window.focus', { window: 'settings' }).catch(() => {}))
    .then(() => call('window.close', { window: from }));
}

class QuickSettingsPanel {
  constructor(root) {
    this.state = null;
    this.tiles = element('div', 'qs-tiles');
    this.tiles.setAttribute('role', 'group');
    this.tiles.setAttribute('aria-label', 'Quick settings');
    this.sliders = element('div', 'qs-sliders');
    this.readings = element('section', 'qs-readings');
    this.readings.setAttribute('aria-label', 'This Mac');
    this.readingList = element('ul', 'qs-reading-list');
    this.readingRows = new Map();
    this.batteryShown = undefined;
    this.device = element('p', 'qs-device');
    this.readings.append(element('h2', 'qs-readings-title', 'This Mac'), this.readingList, this.device);
    this.footer = element('div', 'qs-footer');
    this.media = new MediaControls();
    this.buildTiles();
    this.buildSliders();
    this.buildFooter();
    // The shared flyout frame also closes the panel on Escape.
    this.panel = mountFlyout(root, 'quickSettings', null, this.media.box, this.tiles, this.sliders, this.readings,
      this.footer);
    this.panel.dataset.state = 'loading';
    // Readings that take longer than a glance show a skeleton rather than dashes.
    setTimeout(() => { if (!this.state) this.panel.classList.add('is-waiting'); }, SKELETON_DELAY_MS);
  }

  buildTiles() {
    this.tileButtons = TILES.map((tile) => {
      const button = element('button', 'qs-tile');
      button.type = 'button';
      button.dataset.key = tile.key;
      button.setAttribute('aria-pressed', 'false');
      const text = element('span', 'qs-tile-text');
      text.append(element('span', 'qs-tile-label', tile.label), element('span', 'qs-tile-detail', ''));
      button.append(element('span', 'qs-tile-icon'), text);
      button.querySelector('.qs-tile-icon').append(icon(tile.icon, { size: 'lg' }));
      button.addEventListener('click', () => this.apply(tile.change(!(this.state && this.state[tile.key]))));
      this.tiles.append(button);
      return { tile, button, detail: button.querySelector('.qs-tile-detail') };
    });
  }

  buildSliders() {
    this.sliderInputs = SLIDERS.map((slider) => {
      const row = element('div', 'qs-slider');
      const input = element('input');
      input.type = 'range';
      input.min = '0';
      input.max = '100';
      input.step = '1';
      input.name = slider.key;
      input.setAttribute('aria-label', slider.label);
      const value = element('span', 'qs-slider-value', '—');
      // The request goes out when the user lets go; the reading it answers moves the slider.
      input.addEventListener('input', () => {
        value.textContent = `${input.value}%`;
        input.dataset.dragging = '1';
      });
      input.addEventListener('change', () => {
        delete input.dataset.dragging;
        this.apply(call(slider.method, { value: Number(input.value) }));
      });
      const glyph = element('span', 'qs-slider-icon');
      glyph.title = slider.label;
      glyph.append(icon(slider.icon, { size: 'lg' }));
      row.append(glyph, input, value);
      this.sliders.append(row);
      return { slider, input, value };
    });
  }

  buildFooter() {
    this.battery = element('span', 'qs-battery');
    const actions = element('div', 'qs-actions');
    actions.append(
      iconButton('qs-action', 'lock', 'Lock', () => call('system.lockScreen').catch(() => {})),
      iconButton('qs-action', 'power', 'Sleep', () => call('system.sleep').catch(() => {})),
      iconButton('qs-action qs-open-settings', 'settings', 'Settings', () => openSettingsWindow('quickSettings')
        .catch((error) => console.warn('the settings window did not open', error))),
    );
    this.footer.append(this.battery, actions);
  }

  // Shows the state a request answered, success or not ("set_failed" carries the state too).
  apply(pending) {
    pending.then((state) => this.show(state)).catch(() => this.refresh());
  }

  refresh() {
    return call('quickSettings.state').then((state) => this.show(state)).catch((error) => {
      if (this.state) return;
      this.panel.dataset.state = 'failed';
      this.device.textContent = `The readings could not be taken (${error.message}). Close and open the panel to try again.`;
    });
  }

  // Shows a state, writing only what it changes: a poll that brings the same tiles and sliders
  // leaves them as drawn, and only the readings that moved are drawn again.
  show(state) {
    if (!state) return;
    const isFirst = !this.state;
    this.state = state;
    showProperty(this.panel.dataset, 'state', 'loaded');
    if (this.panel.classList.contains('is-waiting')) this.panel.classList.remove('is-waiting');
    for (const { tile, button, detail } of this.tileButtons) {
      const view = tileView(tile, state);
      showProperty(button, 'disabled', !view.known);
      button.classList.toggle('is-on', view.on);
      showAttribute(button, 'aria-pressed', String(view.on));
      showText(detail, view.detail);
      showProperty(button, 'title', `${tile.label}: ${view.detail}`);
    }
    for (const { slider, input, value } of this.sliderInputs) {
      const reading = state[slider.key];
      showProperty(input, 'disabled', !isNumber(reading));
      if (isNumber(reading) && !input.dataset.dragging) {
        showProperty(input, 'value', String(Math.round(reading)));
        showText(value, percent(reading));
        showAttribute(input, 'aria-valuetext', percent(reading));
      } else if (!isNumber(reading)) {
        showText(value, '—');
      }
    }
    for (const reading of readings(state)) this.readingRow(reading.key).show(reading);
    const battery = batteryText(state);
    if (battery !== this.batteryShown) {
      this.batteryShown = battery;
      this.battery.replaceChildren(...(battery ? [icon('battery', { size: 'md' }), element('span', undefined, battery)] : []));
    }
    showText(this.device, deviceLine(state));
    showProperty(this.panel.dataset, 'volume', isNumber(state.volume) ? String(Math.round(state.volume)) : '');
    // The keyboard starts on the first control once there is one to use.
    if (isFirst && !this.panel.contains(document.activeElement)) {
      const first = this.panel.querySelector('button:not(:disabled), input:not(:disabled)');
      if (first) first.focus();
    }
  }

  readingRow(key) {
    let row = this.readingRows.get(key);
    if (!row) {
      row = new ReadingRow(key);
      this.readingRows.set(key, row);
      this.readingList.append(row.item);
    }
    return row;
  }
}

// One line of the readings: its icon and label stay; its value and meter follow each state.
export class ReadingRow {
  constructor(key) {
    this.item = element('li', 'qs-reading');
    this.item.dataset.key = key;
    this.label = element('span', 'qs-reading-label');
    this.value = element('span', 'qs-reading-value');
    this.text = element('span', 'qs-reading-text');
    this.text.append(this.label, this.value);
    this.glyph = null;
    this.meter = null;
    this.fill = null;
  }

  show(reading) {
    if (!this.glyph) {
      this.glyph = icon(reading.icon, { size: 'lg', className: 'qs-reading-icon' });
      this.item.append(this.glyph, this.text);
    }
    showText(this.label, reading.label);
    showText(this.value, reading.text);
    if (reading.share === null) {
      if (this.meter) this.meter.remove();
      this.meter = null;
      this.fill = null;
      return;
    }
    if (!this.meter) {
      this.meter = element('span', 'qs-meter');
      this.meter.setAttribute('role', 'meter');
      this.meter.setAttribute('aria-valuemin', '0');
      this.meter.setAttribute('aria-valuemax', '100');
      this.meter.setAttribute('aria-label', reading.label);
      this.fill = element('span', 'qs-meter-fill');
      this.meter.append(this.fill);
      this.text.append(this.meter);
    }
    showAttribute(this.meter, 'aria-valuenow', String(Math.round(reading.share)));
    showProperty(this.fill.style, 'width', `${reading.share}%`);
  }
}

export function renderQuickSettings(root) {
  if (stopFollowing) stopFollowing();
  const panel = new QuickSettingsPanel(root);
  stopFollowing = onEvent('quickSettings.stateChanged', (state) => panel.show(state));
  panel.refresh();
  panel.media.refresh();
  return panel;
}
