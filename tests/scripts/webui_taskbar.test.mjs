// The stand-in taskbar's own logic, run in Node.js: what it shows of the settings and the clock.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();

const { clockText, nextMinuteDelay, settingsSummary, showText } = await import(pathToFileURL(path.join(webui, 'js/taskbar.js')));

test('the settings summary shows the taskbar section and the version, in order', () => {
  const snapshot = {
    taskbar: { theme: 'retro', alignment: 'left', size: 'large', autoHide: true },
    about: { version: '0.1.0', build: '1', bundleId: 'com.quorvantile.macos' },
  };
  assert.deepEqual(settingsSummary(snapshot), [
    ['Theme', 'retro'],
    ['Alignment', 'left'],
    ['Size', 'large'],
    ['Auto-hide', 'on'],
    ['Version', '0.1.0'],
  ]);
});

test('a partial or missing snapshot shows what is missing instead of failing', () => {
  for (const snapshot of [undefined, null, {}, { taskbar: null }, { taskbar: { theme: null } }]) {
    const summary = settingsSummary(snapshot);
    assert.equal(summary.length, 5);
    assert.ok(summary.every(([, value]) => value === '?'), JSON.stringify(summary));
  }
  assert.deepEqual(settingsSummary({ taskbar: { autoHide: false } })[3], ['Auto-hide', 'off']);
});

test('the clock shows hours and minutes and the date', () => {
  const text = clockText(new Date(2026, 11, 12, 9, 5, 59), 'en-GB');
  assert.equal(text.time, '09:05');
  assert.equal(text.date, '12/12/2026');
});

test('the clock writes to the page only when its text changes', () => {
  let writes = 0;
  let shown = '';
  const node = {
    get textContent() {
      return shown;
    },
    set textContent(text) {
      writes += 1;
      shown = text;
    },
  };
  for (const text of ['09:05', '09:05', '09:05', '09:06']) showText(node, text);
  assert.equal(shown, '09:06');
  assert.equal(writes, 2);
});

test('the clock wakes just after the next minute begins, never before it', () => {
  const cases = [
    { at: [9, 5, 0, 0], expected: 60020 },
    { at: [9, 5, 30, 500], expected: 29520 },
    { at: [9, 5, 59, 999], expected: 21 },
    { at: [23, 59, 59, 0], expected: 1020 },
  ];
  for (const { at, expected } of cases) {
    const moment = new Date(2026, 11, 12, ...at);
    const delay = nextMinuteDelay(moment);
    assert.equal(delay, expected, at.join(':'));
    const woken = new Date(moment.getTime() + delay);
    assert.notEqual(clockText(woken, 'en-GB').time, clockText(moment, 'en-GB').time, at.join(':'));
  }
});
