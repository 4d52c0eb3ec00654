// The stand-in window previews' reading of what the taskbar and the native side give them, run in
// Node.js.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();
window.webkit = { messageHandlers: { qvtBridge: { postMessage: () => {} } } };

const { titlesOf, windowIdsOf, windowsOfApplication } = await import(pathToFileURL(path.join(webui, 'js/windowPreviews.js')));

test('a button names its windows as positive integers, in order', () => {
  assert.deepEqual(windowIdsOf('101, 102,103'), [101, 102, 103]);
  assert.deepEqual(windowIdsOf('0,-3,x,4.5,,7'), [7]);
  assert.deepEqual(windowIdsOf(undefined), []);
  assert.deepEqual(windowIdsOf(''), []);
});

test('titles come from the window list of "taskbar.items", by window number', () => {
  const titles = titlesOf({ windows: [{ id: 101, title: 'Start Page' }, { id: 102, title: '', name: 'Safari' }, { id: '9' }] });
  assert.deepEqual([...titles], [[101, 'Start Page'], [102, 'Safari']]);
  assert.equal(titlesOf(null).size, 0);
  assert.equal(titlesOf({ pinned: [] }).size, 0);
});

test('without numbers from the taskbar, the popup shows every window of the application', () => {
  const items = { windows: [{ id: 5, bundleId: 'a' }, { id: 6, bundleId: 'b' }, { id: 7, bundleId: 'a' }] };
  assert.deepEqual(windowsOfApplication(items, 'a'), [5, 7]);
  assert.deepEqual(windowsOfApplication({}, 'a'), []);
});

const { applicationName } = await import(pathToFileURL(path.join(webui, 'js/windowPreviews.js')));

test('the popup is titled with the application\'s name, never its bundle identifier while a name is known', () => {
  const items = {
    windows: [{ id: 7, bundleId: 'com.apple.Safari', name: 'Safari', title: 'Start Page' }],
    running: [{ bundleId: 'com.apple.Notes', name: 'Notes' }, { bundleId: 'com.apple.Safari', name: 'Safari Browser' }],
    pinned: [{ bundleId: 'com.apple.Mail', name: ' Mail ' }, { bundleId: 'com.example.blank', name: '  ' }],
  };
  const cases = [
    ['com.apple.Safari', 'Safari'],         // the window list's name comes first
    ['com.apple.Notes', 'Notes'],           // a running application without windows
    ['com.apple.Mail', 'Mail'],             // a pin, trimmed
    ['com.example.blank', 'com.example.blank'],
    ['com.example.unknown', 'com.example.unknown'],
  ];
  for (const [bundleId, name] of cases) assert.equal(applicationName(items, bundleId), name, bundleId);
  assert.equal(applicationName(null, 'com.apple.Safari'), 'com.apple.Safari');
});

const { liveButton } = await import(pathToFileURL(path.join(webui, 'js/windowPreviews.js')));

test('a popup opens for the button the pointer rests on now, even when the taskbar drew it anew', () => {
  const node = (bundleId, { isConnected = true, hovered = false } = {}) => ({
    isConnected, dataset: { bundleId }, matches: (selector) => selector === ':hover' && hovered,
  });
  const kept = node('com.apple.Safari');
  assert.equal(liveButton(kept, []), kept);
  const gone = node('com.apple.Safari', { isConnected: false });
  const successor = node('com.apple.Safari', { hovered: true });
  const cases = [
    [[node('com.apple.Notes', { hovered: true }), node('com.apple.Safari'), successor], successor],
    [[node('com.apple.Safari'), node('com.apple.Notes', { hovered: true })], null],  // the pointer moved on
    [[], null],
  ];
  for (const [buttons, expected] of cases) assert.equal(liveButton(gone, buttons), expected);
});
