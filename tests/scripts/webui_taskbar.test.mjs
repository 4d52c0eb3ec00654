// The stand-in taskbar's own logic, run in Node.js: what it shows of the settings and the clock.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();

const { clockText, settingsSummary, showText } = await import(pathToFileURL(path.join(webui, 'js/taskbar.js')));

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
