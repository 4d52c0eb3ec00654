// The search results' own logic, run in Node.js: grouping by kind, merging late results, and what
// an opening sends.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();

const { groupResults, mergeLateResults, openPayload } = await import(pathToFileURL(path.join(webui, 'js/searchResults.js')));

const item = (id, kind, more = {}) => ({ id, kind, title: id, subtitle: null, bundleId: null, path: null, url: null,
  settingsTab: null, settingsAnchor: null, icon: null, timestamp: null, ...more });

test('results are grouped by kind in the order they came; folders and settings share a group', () => {
  const groups = groupResults([item('app:a', 'app'), item('document:/d', 'document'), item('settings:x', 'settings'),
    item('finder:documents', 'finder'), item('web:u', 'web'), item('app:b', 'app')]);
  assert.deepEqual([...groups.keys()], ['apps', 'documents', 'settings', 'web']);
  assert.deepEqual(groups.get('apps').map((i) => i.id), ['app:a', 'app:b']);
  assert.deepEqual(groups.get('settings').map((i) => i.id), ['settings:x', 'finder:documents']);
  assert.equal(groupResults(undefined).size, 0);
});

test('late applications and documents are added once; late web results replace the web search offer', () => {
  const present = [item('app:a', 'app')];
  assert.deepEqual(mergeLateResults(present, [item('app:a', 'app'), item('app:b', 'app')], 'apps').map((i) => i.id),
    ['app:a', 'app:b']);
  assert.deepEqual(mergeLateResults(undefined, [item('document:/d', 'document')], 'documents').map((i) => i.id),
    ['document:/d']);
  assert.deepEqual(mergeLateResults([item('web:https://www.google.com/search?q=x', 'web')],
    [item('web:https://x.example/', 'web')], 'web').map((i) => i.id), ['web:https://x.example/']);
});

test('an opening sends the string fields of the result and leaves the unknown ones out', () => {
  assert.deepEqual(openPayload(item('settings:dashboard:wifi', 'settings', { settingsTab: 'dashboard', timestamp: 5 })),
    { kind: 'settings', title: 'settings:dashboard:wifi', settingsTab: 'dashboard' });
});
