// The stand-in tray's own logic, run in Node.js: where a dropped icon goes and what is sent.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();

const { dropIndex, reorderPayload, trayGroups } = await import(pathToFileURL(path.join(webui, 'js/taskbarTray.js')));

test('a drop lands before the icon it is dropped on, among the icons shown without the dragged one', () => {
  const cases = [
    { name: 'before the first', ids: ['a', 'b', 'c'], dragged: 'x', before: 'a', index: 0 },
    { name: 'on empty space appends', ids: ['a', 'b', 'c'], dragged: 'x', before: null, index: 3 },
    { name: 'within its group, later', ids: ['a', 'b', 'c'], dragged: 'a', before: 'c', index: 1 },
    { name: 'within its group, on itself', ids: ['a', 'b', 'c'], dragged: 'b', before: 'b', index: 2 },
    { name: 'onto an empty group', ids: [], dragged: 'x', before: undefined, index: 0 },
  ];
  for (const c of cases) assert.equal(dropIndex(c.ids, c.dragged, c.before), c.index, c.name);
});

test('the reorder request carries the bundle, the group and the place', () => {
  assert.deepEqual(reorderPayload('com.example.clock', 'overflow', 2),
    { bundleId: 'com.example.clock', target: 'overflow', targetIndex: 2 });
});

test('a payload with missing or malformed groups shows empty groups and skips unnamed applications', () => {
  assert.deepEqual(trayGroups(null), { visible: [], overflow: [] });
  const groups = trayGroups({ visible: [{ bundleId: 'a', name: 'A' }, null, { name: 'no id' }], overflow: 'x' });
  assert.deepEqual(groups, { visible: [{ bundleId: 'a', name: 'A' }], overflow: [] });
});

const { createDragTracker, trayMenuRequest } = await import(pathToFileURL(path.join(webui, 'js/taskbarTray.js')));

test('the drop strip shows only while an icon is dragged', () => {
  const cases = [
    { name: 'nothing dragged', steps: [], dragging: false },
    { name: 'own icon picked up', steps: ['started'], dragging: true },
    { name: 'own icon dropped or let go', steps: ['started', 'ended'], dragging: false },
    { name: 'an icon of the taskbar passes over', steps: ['entered', 'entered', 'left'], dragging: true },
    { name: 'and leaves again', steps: ['entered', 'entered', 'left', 'left'], dragging: false },
    { name: 'more leaves than enters', steps: ['left', 'left', 'entered'], dragging: true },
    { name: 'a drop ends it all', steps: ['entered', 'entered', 'ended'], dragging: false },
  ];
  for (const c of cases) {
    const drags = createDragTracker();
    for (const step of c.steps) drags[step]();
    assert.equal(drags.isDragging, c.dragging, c.name);
  }
});

test('a click on a tray icon asks for its menu beside it', () => {
  const anchor = { x: 10, y: 4, width: 40, height: 40 };
  assert.deepEqual(trayMenuRequest({ bundleId: 'com.example.clock', name: 'Clock', path: '/Applications/Clock.app' }, anchor),
    { app: { bundleId: 'com.example.clock', name: 'Clock', path: '/Applications/Clock.app' }, anchor });
  assert.deepEqual(trayMenuRequest({ bundleId: 'com.example.clock', name: '' }, anchor),
    { app: { bundleId: 'com.example.clock', name: 'com.example.clock' }, anchor });
});
