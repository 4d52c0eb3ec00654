// The stand-in taskbar's application buttons, run in Node.js: the groups an items payload gives
// and the combine setting.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();

const { buttonGroups, combinesButtons } = await import(pathToFileURL(path.join(webui, 'js/taskbarApps.js')));

const app = (bundleId) => ({ bundleId, name: bundleId, path: `/Applications/${bundleId}.app`, icon: '' });
const win = (id, bundleId) => ({ id, bundleId, name: bundleId, path: '', icon: '', title: `w${id}` });

test('pinned applications come first, then running ones not pinned, each once', () => {
  const groups = buttonGroups({
    pinned: [app('b'), app('a')],
    running: [app('a'), app('c')],
    activeBundleId: 'c',
    windows: [win(1, 'c'), win(2, 'a'), win(3, 'c'), win(4, 'orphan')],
  });
  assert.deepEqual(groups.map((g) => g.app.bundleId), ['b', 'a', 'c', 'orphan']);
  assert.deepEqual(groups.map((g) => g.pinIndex), [0, 1, -1, -1]);
  assert.deepEqual(groups.map((g) => g.isRunning), [false, true, true, true]);
  assert.deepEqual(groups.map((g) => g.isActive), [false, false, true, false]);
  assert.deepEqual(groups[2].windows.map((w) => w.id), [1, 3]);
});

test('a payload without windows still gives the applications', () => {
  const groups = buttonGroups({ pinned: [app('a')], running: [], activeBundleId: null });
  assert.equal(groups.length, 1);
  assert.deepEqual(groups[0].windows, []);
  assert.deepEqual(buttonGroups(null), []);
});

test('"auto" and "overflow" combine only a crowded bar, "always" every time', () => {
  for (const [combineMode, expected] of [['always', [true, true]], ['auto', [false, true]],
    ['overflow', [false, true]], ['never', [false, false]], [undefined, [false, false]]]) {
    const settings = { taskbar: { combineMode } };
    assert.deepEqual([combinesButtons(settings, false), combinesButtons(settings, true)], expected, combineMode);
  }
});

test('only "always" combines buttons', () => {
  for (const [taskbar, expected] of [
    [{ combineMode: 'always' }, true],
    [{ combineMode: 'never' }, false],
    [{ combineMode: 'auto' }, false],
    [{ combineButtons: true }, true],
    [undefined, false],
  ]) {
    assert.equal(combinesButtons({ taskbar }), expected, JSON.stringify(taskbar));
  }
});
