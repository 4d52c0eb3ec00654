// The quick-settings flyout: tiles for Wi-Fi, Bluetooth, Focus and Night Shift, sliders for volume
// and brightness, the battery, the machine's statistics, the system actions, and the media controls
// when something plays.
//
// It asks for "quickSettings.state" once and then follows "quickSettings.stateChanged"; a change the
// user makes is sent as its request and the panel shows the state that request answers, so what it
// shows is always a reading of the native side, never a guess.

import { call, onEvent } from './bridge.js';
import { element, mountFlyout } from './flyout.js';
import { MediaControls } from './media.js';

let stopFollowing = null;

const percent = (value) => (typeof value === 'number' ? `${Math.round(value)}%` : '—');

// Bytes per second as a short rate ("1.2 MB/s").
export function rateText(bps) {
  if (typeof bps !== 'number') return '—';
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
  if (!state || typeof state.batteryPercent !== 'number') return null;
  const level = percent(state.batteryPercent);
  const minutes = state.batteryTimeRemainingMinutes;
  if (state.batteryIsCharging) return `Charging · ${level}`;
  if (typeof minutes !== 'number') return level;
  const hours = Math.floor(minutes / 60);
  return `${level} · ${hours ? `${hours} h ` : ''}${minutes % 60} min left`;
}

// The tiles: label, state key, subtitle, and the request that changes it.
const TILES = [
  { key: 'wifiOn', label: 'Wi-Fi', detail: (s) => s.wifiSSID || (s.wifiOn ? 'On' : 'Off'),
    change: (on) => call('quickSettings.setWifiPower', { enabled: on }) },
  { key: 'bluetoothOn', label: 'Bluetooth', detail: (s) => (s.bluetoothOn ? 'On' : 'Off'),
    change: (on) => call('quickSettings.setBluetoothPower', { enabled: on }) },
  { key: 'focusActive', label: 'Focus', detail: (s) => (s.focusActive ? 'Do Not Disturb' : 'Off'),
    change: (on) => call('quickSettings.setFocus', { enabled: on }) },
  { key: 'nightShiftActive', label: 'Night Shift', detail: (s) => s.nightShiftStatusText || 'Off',
    change: () => call('quickSettings.toggleNightShift') },
];

const SLIDERS = [
  { key: 'volume', label: 'Volume', method: 'quickSettings.setVolume' },
  { key: 'brightness', label: 'Brightness', method: 'quickSettings.setBrightness' },
];

function statistics(state) {
  return [
    ['Processor', percent(state.cpuUsagePercent)],
    ['Memory', percent(state.memoryUsagePercent)],
    ['Graphics', percent(state.gpuUsagePercent)],
    ['Storage', percent(state.storageUsagePercent)],
    ['Download', rateText(state.networkDownloadBps)],
    ['Upload', rateText(state.networkUploadBps)],
  ];
}

function deviceLine(state) {
  const parts = [state.deviceName, state.cpuName, state.osVersion].filter(Boolean);
  if (state.displayWidth && state.displayHeight) {
    const rate = state.displayRefreshRate ? ` @ ${Math.round(state.displayRefreshRate)} Hz` : '';
    parts.push(`${state.displayName || 'Display'} ${state.displayWidth}×${state.displayHeight}${rate}`);
  }
  if (typeof state.firewallEnabled === 'boolean') parts.push(`Firewall ${state.firewallEnabled ? 'on' : 'off'}`);
  return parts.join(' · ');
}

class QuickSettingsPanel {
  constructor(root) {
    this.state = {};
    this.tiles = element('div', 'qs-tiles');
    this.sliders = element('div', 'qs-sliders');
    this.stats = element('dl', 'qs-stats');
    this.footer = element('div', 'qs-footer');
    this.battery = element('span', 'qs-battery');
    this.device = element('p', 'qs-device');
    this.media = new MediaControls();
    this.buildTiles();
    this.buildSliders();
    this.buildFooter();
    // The shared flyout frame also closes the panel on Escape.
    this.panel = mountFlyout(root, 'quickSettings', null, this.media.box, this.tiles, this.sliders, this.stats,
                             this.device, this.footer);
  }

  buildTiles() {
    this.tileButtons = TILES.map((tile) => {
      const button = element('button', 'qs-tile');
      button.type = 'button';
      button.dataset.key = tile.key;
      button.append(element('span', 'qs-tile-label', tile.label), element('span', 'qs-tile-detail', ''));
      button.addEventListener('click', () => this.apply(tile.change(!this.state[tile.key])));
      this.tiles.append(button);
      return { tile, button };
    });
  }

  buildSliders() {
    this.sliderInputs = SLIDERS.map((slider) => {
      const row = element('label', 'qs-slider');
      const input = element('input');
      input.type = 'range';
      input.min = '0';
      input.max = '100';
      input.step = '1';
      input.name = slider.key;
      input.setAttribute('aria-label', slider.label);
      const value = element('span', 'qs-slider-value', '—');
      // The request goes out when the user lets go; the reading it answers moves the slider.
      input.addEventListener('input', () => { value.textContent = `${input.value}%`; input.dataset.dragging = '1'; });
      input.addEventListener('change', () => {
        delete input.dataset.dragging;
        this.apply(call(slider.method, { value: Number(input.value) }));
      });
      row.append(element('span', 'qs-slider-label', slider.label), input, value);
      this.sliders.append(row);
      return { slider, input, value };
    });
  }

  buildFooter() {
    const actions = element('div', 'qs-actions');
    for (const [label, method, payload] of [
      ['Lock', 'system.lockScreen'],
      ['Sleep', 'system.sleep'],
      ['Settings', 'system.openSettings', { pane: 'system' }],
    ]) {
      const button = element('button', 'qs-action', label);
      button.type = 'button';
      button.addEventListener('click', () => call(method, payload).catch(() => {}));
      actions.append(button);
    }
    this.footer.append(this.battery, actions);
  }

  // Shows the state a request answered, success or not ("set_failed" carries the state too).
  apply(pending) {
    pending.then((state) => this.show(state)).catch(() => this.refresh());
  }

  refresh() {
    call('quickSettings.state').then((state) => this.show(state)).catch(() => {});
  }

  show(state) {
    if (!state) return;
    this.state = state;
    for (const { tile, button } of this.tileButtons) {
      const known = typeof state[tile.key] === 'boolean';
      button.disabled = !known;
      button.classList.toggle('is-on', state[tile.key] === true);
      button.querySelector('.qs-tile-detail').textContent = known ? tile.detail(state) : 'Unavailable';
    }
    for (const { slider, input, value } of this.sliderInputs) {
      const reading = state[slider.key];
      input.disabled = typeof reading !== 'number';
      if (typeof reading === 'number' && !input.dataset.dragging) {
        input.value = String(Math.round(reading));
        value.textContent = percent(reading);
      }
    }
    this.stats.replaceChildren(...statistics(state).flatMap(([label, text]) => [
      element('dt', undefined, label), element('dd', undefined, text)]));
    this.battery.textContent = batteryText(state) || 'No battery';
    this.device.textContent = deviceLine(state);
    this.panel.dataset.volume = typeof state.volume === 'number' ? String(Math.round(state.volume)) : '';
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
