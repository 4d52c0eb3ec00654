// The stand-in taskbar's centre overflow, run in Node.js: which buttons move into it and how each
// stands in the list it reports.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();
const { buttonsPast, overflowIdOf } = await import(pathToFileURL(path.join(webui, 'js', 'taskbarOverflow.js')));

const button = (offsetLeft, offsetWidth, dataset = {}) => ({ offsetLeft, offsetWidth, dataset });

test('the buttons that end past the strip\'s edge move, those that end on it stay', () => {
  const buttons = [button(0, 100), button(100, 100), button(200, 100.4), button(300, 100)];
  assert.deepEqual(buttonsPast(buttons, 300), [buttons[3]]);
  assert.deepEqual(buttonsPast(buttons, 250), [buttons[2], buttons[3]]);
  assert.deepEqual(buttonsPast(buttons, 0), buttons);
  assert.deepEqual(buttonsPast([], 100), []);
});

test('a window button stands as its window number, an application button as its bundle identifier', () => {
  assert.equal(overflowIdOf(button(0, 0, { bundleId: 'com.apple.Notes', windowId: '41' })), 'window:41');
  assert.equal(overflowIdOf(button(0, 0, { bundleId: 'com.apple.Notes' })), 'com.apple.Notes');
  assert.equal(overflowIdOf(button(0, 0, {})), '');
});
