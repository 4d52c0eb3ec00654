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

// A page that counts what is written to it: every write makes a real page lay out and paint again.
class CountingNode {
  constructor(log, tag) {
    this.log = log;
    this.tag = tag;
    this.children = [];
    this.attributes = new Map();
    this.dataset = {};
    this.className = '';
    this.parent = null;
    this.text = '';
    const style = {};
    this.style = new Proxy(style, {
      set: (target, key, value) => { log.push(`${tag}.style.${String(key)}=${value}`); target[key] = value; return true; },
    });
  }

  get textContent() { return this.text; }
  set textContent(text) { this.log.push(`${this.tag}.text=${text}`); this.text = String(text); }
  getAttribute(name) { return this.attributes.has(name) ? this.attributes.get(name) : null; }
  hasAttribute(name) { return this.attributes.has(name); }
  setAttribute(name, value) { this.log.push(`${this.tag}[${name}]=${value}`); this.attributes.set(name, String(value)); }
  removeAttribute(name) { this.log.push(`${this.tag}[${name}] removed`); this.attributes.delete(name); }
  append(...nodes) {
    for (const node of nodes) { node.parent = this; this.children.push(node); this.log.push(`${this.tag} += ${node.tag}`); }
  }
  remove() {
    if (!this.parent) return;
    this.log.push(`${this.parent.tag} -= ${this.tag}`);
    this.parent.children = this.parent.children.filter((child) => child !== this);
    this.parent = null;
  }
}

function countingDocument() {
  const log = [];
  globalThis.document = {
    createElement: (tag) => new CountingNode(log, tag),
    createElementNS: (_, tag) => new CountingNode(log, tag),
  };
  return log;
}

const { showAttribute, showProperty, showText } = await import(pathToFileURL(path.join(webui, 'js/domWrites.js')));
const { ReadingRow } = await import(pathToFileURL(path.join(webui, 'js/quickSettings.js')));

test('a value already shown is not written again, a new one is', () => {
  const log = countingDocument();
  const node = document.createElement('span');
  const cases = [
    [() => showText(node, 'On'), ['span.text=On']],
    [() => showText(node, 'On'), []],
    [() => showAttribute(node, 'aria-pressed', 'true'), ['span[aria-pressed]=true']],
    [() => showAttribute(node, 'aria-pressed', 'true'), []],
    [() => showAttribute(node, 'aria-pressed', null), ['span[aria-pressed] removed']],
    [() => showAttribute(node, 'aria-pressed', null), []],
    [() => showProperty(node.style, 'width', '20%'), ['span.style.width=20%']],
    [() => showProperty(node.style, 'width', '20%'), []],
  ];
  for (const [write, expected] of cases) {
    log.length = 0;
    write();
    assert.deepEqual(log, expected, write.toString());
  }
});

test('a reading row draws its icon and label once and then writes only what a new reading changes', () => {
  const log = countingDocument();
  const row = new ReadingRow('cpu');
  const cpu = (text, share) => ({ key: 'cpu', label: 'Processor', icon: 'cpu', text, share });
  row.show(cpu('13%', 12.6));
  const glyph = row.glyph;
  assert.ok(glyph, 'the icon is drawn with the first reading');

  const steps = [
    ['the same reading again', cpu('13%', 12.6), []],
    ['a new share, the same figure', cpu('13%', 13.2), ['span.style.width=13.2%']],
    ['a new figure', cpu('40%', 40), ['span.text=40%', 'span[aria-valuenow]=40', 'span.style.width=40%']],
    ['no share any more', cpu('Not available', null), ['span.text=Not available', 'span -= span']],
    ['no share again', cpu('Not available', null), []],
  ];
  for (const [what, reading, expected] of steps) {
    log.length = 0;
    row.show(reading);
    assert.deepEqual(log, expected, what);
    assert.equal(row.glyph, glyph, `${what}: the icon stays the one drawn first`);
  }

  log.length = 0;
  row.show(cpu('5%', 5));
  assert.ok(row.meter && row.meter.parent === row.text, 'a share that comes back brings its meter back');
  assert.equal(row.fill.style.width, '5%');
});
