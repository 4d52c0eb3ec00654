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
