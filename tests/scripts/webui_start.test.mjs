// The start menu's own logic, run in Node.js: its pages, its settings, the tooltips of its
// applications and the arrow keys in its grids.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();
const load = (name) => import(pathToFileURL(path.join(webui, 'js', name)));

const { appTooltip, pageLabel, pageOffset, recommendedParts, PAGE_SIZE } = await load('start.js');
const { nextIndex } = await load('gridKeys.js');

test('the arrow keys move through a grid by row and column and stay inside it', () => {
  // 14 controls in 6 columns: rows 0-5, 6-11, 12-13.
  const cases = [
    [0, 'ArrowRight', 1], [5, 'ArrowRight', 6], [13, 'ArrowRight', 13],
    [6, 'ArrowLeft', 5], [0, 'ArrowLeft', 0],
    [2, 'ArrowDown', 8], [8, 'ArrowDown', 13], [10, 'ArrowDown', 13], [12, 'ArrowDown', 12],
    [8, 'ArrowUp', 2], [3, 'ArrowUp', 3],
    [7, 'Home', 0], [7, 'End', 13], [7, 'Enter', -1], [7, 'a', -1],
  ];
  for (const [index, key, expected] of cases) assert.equal(nextIndex(index, key, 14, 6), expected, `${key} from ${index}`);
  assert.equal(nextIndex(0, 'ArrowDown', 0, 6), -1, 'an empty grid has nowhere to go');
  assert.equal(nextIndex(0, 'ArrowDown', 3, 1), 1, 'a list is a grid of one column');
});

test('the start settings choose the recommended section\'s parts', () => {
  const cases = [
    [{ start: { showRecommended: true, showRecent: true } }, { recommended: true, recent: true }],
    [{ start: { showRecommended: false, showRecent: true } }, { recommended: false, recent: true }],
    [{ start: { showRecommended: true, showRecent: false } }, { recommended: true, recent: false }],
    [{ start: { showRecommended: false, showRecent: false } }, { recommended: false, recent: false }],
    [null, { recommended: true, recent: true }],
  ];
  for (const [snapshot, expected] of cases) assert.deepEqual(recommendedParts(snapshot), expected, JSON.stringify(snapshot));
});

test('an application\'s tooltip names it and where it is, never a test disk\'s folders', () => {
  assert.equal(appTooltip({ name: 'Firefox', path: '/tmp/qvt-sim-Xy12/Users/user/Applications/Firefox.app' }),
    'Firefox\n~/Applications/Firefox.app');
  assert.equal(appTooltip({ name: 'Safari', path: '/Applications/Safari.app' }), 'Safari\n/Applications/Safari.app');
  assert.equal(appTooltip({ bundleId: 'com.example.x' }), 'com.example.x');
});

test('pages of the application list are labelled and stay inside the list', () => {
  assert.equal(pageLabel(0, PAGE_SIZE, 70), '1–24 of 70');
  assert.equal(pageLabel(48, 22, 70), '49–70 of 70');
  assert.equal(pageLabel(0, 0, 0), '');
  assert.equal(pageOffset(0, 1, 70), 24);
  assert.equal(pageOffset(48, 1, 70), 48);
  assert.equal(pageOffset(0, -1, 70), 0);
});
