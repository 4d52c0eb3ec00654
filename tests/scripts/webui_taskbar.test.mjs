// The taskbar's own logic, run in Node.js: the layout it takes from the settings and the clock.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();

const { clockText, nextMinuteDelay, taskbarLayout } = await import(pathToFileURL(path.join(webui, 'js/taskbar.js')));
const { showText } = await import(pathToFileURL(path.join(webui, 'js/domWrites.js')));

test('the layout follows the taskbar settings; a missing or unknown value gives the default', () => {
  const defaults = { alignment: 'center', size: 'medium', combineMode: 'never', badges: 'true', desktopCorner: 'true' };
  const cases = [
    ['defaults', { taskbar: {} }, defaults],
    ['no snapshot', undefined, defaults],
    ['null section', { taskbar: null }, defaults],
    ['left and large', { taskbar: { alignment: 'left', size: 'large' } }, { ...defaults, alignment: 'left', size: 'large' }],
    ['small, combined when full', { taskbar: { size: 'small', combineMode: 'auto' } },
      { ...defaults, size: 'small', combineMode: 'auto' }],
    ['no badges, no corner', { taskbar: { showBadges: false, showDesktopCorner: false } },
      { ...defaults, badges: 'false', desktopCorner: 'false' }],
    ['unknown words', { taskbar: { alignment: 'Right', size: 'huge', combineMode: 1 } }, defaults],
    ['injected text', { taskbar: { alignment: 'center" onclick="x' } }, defaults],
  ];
  for (const [name, snapshot, expected] of cases) assert.deepEqual(taskbarLayout(snapshot), expected, name);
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

const { themeOf } = await import(pathToFileURL(path.join(webui, 'js/theme.js')));

test('the dock themes draw dark; the others follow the system appearance', () => {
  const cases = [
    ['win11', { theme: 'win11', scheme: '' }],
    ['retro', { theme: 'retro', scheme: '' }],
    ['productivityDock', { theme: 'productivityDock', scheme: '' }],
    ['islandDock', { theme: 'islandDock', scheme: 'dark' }],
    ['macosDock', { theme: 'macosDock', scheme: 'dark' }],
    ['Win11', { theme: 'win11', scheme: '' }],
    [undefined, { theme: 'win11', scheme: '' }],
  ];
  for (const [theme, expected] of cases) assert.deepEqual(themeOf({ taskbar: { theme } }), expected, String(theme));
  assert.deepEqual(themeOf(null), { theme: 'win11', scheme: '' });
});
