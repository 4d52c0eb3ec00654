// The stand-in quick-settings flyout's own logic, run in Node.js: how it words rates and the battery.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();

const { batteryText, rateText } = await import(pathToFileURL(path.join(webui, 'js/quickSettings.js')));

test('rates are shown in the largest unit that keeps them readable', () => {
  const cases = [[null, '—'], [0, '0 B/s'], [999, '999 B/s'], [1500, '1.5 KB/s'], [25_300_000, '25 MB/s'],
    [3.2e9, '3.2 GB/s']];
  for (const [bps, text] of cases) assert.equal(rateText(bps), text, String(bps));
});

test('the battery line says what the readings say, and nothing without a battery', () => {
  assert.equal(batteryText({ batteryPercent: null }), null);
  assert.equal(batteryText({ batteryPercent: 82, batteryIsCharging: false, batteryTimeRemainingMinutes: 254 }),
    '82% · 4 h 14 min left');
  assert.equal(batteryText({ batteryPercent: 50.4, batteryIsCharging: true, batteryTimeRemainingMinutes: 30 }),
    'Charging · 50%');
  assert.equal(batteryText({ batteryPercent: 9, batteryTimeRemainingMinutes: null }), '9%');
  assert.equal(batteryText({ batteryPercent: 9, batteryTimeRemainingMinutes: 45 }), '9% · 45 min left');
});

const { TILES, deviceLine, readings, tileView } = await import(pathToFileURL(path.join(webui, 'js/quickSettings.js')));

test('a tile is on, off or unavailable as the reading says, and words its second line', () => {
  const wifi = TILES.find((tile) => tile.key === 'wifiOn');
  const night = TILES.find((tile) => tile.key === 'nightShiftActive');
  const cases = [
    [wifi, { wifiOn: true, wifiSSID: 'Home' }, { known: true, on: true, detail: 'Home' }],
    [wifi, { wifiOn: true, wifiSSID: null }, { known: true, on: true, detail: 'On' }],
    [wifi, { wifiOn: false, wifiSSID: 'Home' }, { known: true, on: false, detail: 'Off' }],
    [wifi, { wifiOn: null }, { known: false, on: false, detail: 'Unavailable' }],
    [night, { nightShiftActive: true, nightShiftStatusText: 'Until 07:00' }, { known: true, on: true, detail: 'Until 07:00' }],
    [night, { nightShiftActive: false, nightShiftStatusText: 'Until 07:00' }, { known: true, on: false, detail: 'Off' }],
  ];
  for (const [tile, state, expected] of cases) assert.deepEqual(tileView(tile, state), expected, JSON.stringify(state));
});

test('readings say what is known, with a meter for shares, and "Not available" for the rest', () => {
  const shown = readings({ batteryPercent: null, cpuUsagePercent: 12.6, memoryUsagePercent: 140, storageUsagePercent: 70,
    networkDownloadBps: 1500, networkUploadBps: null });
  const byKey = Object.fromEntries(shown.map((r) => [r.key, [r.text, r.share]]));
  assert.deepEqual(byKey, {
    battery: ['No battery', null],
    cpu: ['13%', 12.6],
    memory: ['140%', 100],
    gpu: ['Not available', null],
    storage: ['70% used', 70],
    network: ['↓ 1.5 KB/s  ↑ —', null],
  });
  assert.ok(readings(null).every((r) => typeof r.text === 'string' && r.text.length > 0));
});

test('the device line leaves out what is unknown', () => {
  assert.equal(deviceLine({ deviceName: 'Mac', cpuName: null, osVersion: 'macOS 15.2', displayWidth: 1920,
    displayHeight: 1080, displayRefreshRate: 60, displayName: 'Screen', firewallEnabled: false }),
  'Mac · macOS 15.2 · Screen 1920×1080 @ 60 Hz · Firewall off');
  assert.equal(deviceLine({}), '');
});
