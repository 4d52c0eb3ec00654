// Quick settings: toggles and sliders laid out as the native readings will fill them.

import { call } from './bridge.js';
import { element, mountFlyout } from './flyout.js';

const TOGGLES = [
  ['wifi', 'Wi-Fi'],
  ['bluetooth', 'Bluetooth'],
  ['focus', 'Focus'],
  ['nightShift', 'Night Shift'],
  ['airdrop', 'AirDrop'],
  ['display', 'Display'],
];

function slider(label, name) {
  const row = element('label', 'qs-slider');
  const input = element('input');
  input.type = 'range';
  input.min = '0';
  input.max = '100';
  input.value = '50';
  input.name = name;
  row.append(element('span', 'qs-slider-label', label), input);
  return row;
}

export function renderQuickSettings(root) {
  const tiles = element('div', 'qs-tiles');
  for (const [name, label] of TOGGLES) {
    const tile = element('button', 'qs-tile', label);
    tile.type = 'button';
    tile.dataset.name = name;
    tiles.append(tile);
  }
  const note = element('p', 'flyout-note', '');
  mountFlyout(root, 'quickSettings', null, tiles, slider('Volume', 'volume'), slider('Brightness', 'brightness'), note);
  call('quickSettings.state')
    .then(() => { note.textContent = ''; })
    .catch((error) => { note.textContent = `Readings unavailable (${error.message})`; });
}
