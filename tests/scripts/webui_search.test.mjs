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

const { resultSubtitle, moveSelection, SEARCH_DEBOUNCE_MS } = await import(pathToFileURL(path.join(webui, 'js/searchResults.js')));
const { readablePath, folderText, readableAddress } = await import(pathToFileURL(path.join(webui, 'js/pathText.js')));
const { createDebouncer } = await import(pathToFileURL(path.join(webui, 'js/debounce.js')));
const { chatErrorText } = await import(pathToFileURL(path.join(webui, 'js/aiChat.js')));

test('paths read with the home folder as ~ and without the folders a test disk sits in', () => {
  const cases = [
    ['/Users/ada/Documents/Plan.pages', '~/Documents/Plan.pages', '~/Documents'],
    ['/tmp/qvt-sim-a1B2c3/Users/user/Documents/Release notes.txt', '~/Documents/Release notes.txt', '~/Documents'],
    ['/tmp/qvt-sim-a1B2c3/Applications/Safari.app', '/Applications/Safari.app', '/Applications'],
    ['/Applications/Safari.app', '/Applications/Safari.app', '/Applications'],
    ['/Users/ada', '~', ''],
    ['/Volumes/Backup/Users/ada/x.txt', '~/x.txt', '~'],
    ['relative/file.txt', 'relative/file.txt', 'relative'],
    ['', '', ''],
    [null, '', ''],
  ];
  for (const [input, readable, folder] of cases) {
    assert.equal(readablePath(input), readable, String(input));
    assert.equal(folderText(input), folder, String(input));
  }
});

test('a result says its kind and, for a file, its folder in words; a web result its address', () => {
  const cases = [
    [{ kind: 'app', subtitle: '/tmp/qvt-sim-x/Applications/Notes.app', path: '/tmp/qvt-sim-x/Applications/Notes.app' }, 'App'],
    [{ kind: 'document', subtitle: '/tmp/qvt-sim-x/Users/user/Documents/a.txt', path: '/tmp/qvt-sim-x/Users/user/Documents/a.txt' },
      'Document · ~/Documents'],
    [{ kind: 'document', subtitle: null, path: null }, 'Document'],
    [{ kind: 'finder', path: '/tmp/qvt-sim-x/Users/user/Documents' }, 'Folder · ~/Documents'],
    [{ kind: 'web', url: 'https://www.example.com/docs/' }, 'example.com/docs'],
    [{ kind: 'web', url: null }, 'Search the web'],
    [{ kind: 'settings', subtitle: 'Settings > Taskbar' }, 'Settings > Taskbar'],
    [{ kind: 'settings', subtitle: null }, 'Settings'],
  ];
  for (const [item, expected] of cases) assert.equal(resultSubtitle(item), expected, JSON.stringify(item));
  assert.equal(readableAddress('http://example.org'), 'example.org');
});

test('the arrow keys move the selection and stop at the ends', () => {
  const cases = [
    [0, 'ArrowDown', 3, 1], [2, 'ArrowDown', 3, 2], [1, 'ArrowUp', 3, 0], [0, 'ArrowUp', 3, 0],
    [1, 'Home', 3, 0], [0, 'End', 3, 2], [1, 'a', 3, 1], [0, 'ArrowDown', 0, -1],
  ];
  for (const [selected, key, count, expected] of cases) {
    assert.equal(moveSelection(selected, key, count), expected, `${key} from ${selected} of ${count}`);
  }
});

test('typing searches once the keys pause; Enter runs what waits at once', () => {
  let now = 0;
  let timers = [];
  const clock = {
    setTimer: (run, delay) => { const timer = { at: now + delay, run }; timers.push(timer); return timer; },
    clearTimer: (timer) => { timers = timers.filter((t) => t !== timer); },
  };
  const advance = (ms) => {
    now += ms;
    for (const timer of timers.filter((t) => t.at <= now)) {
      timers = timers.filter((t) => t !== timer);
      timer.run();
    }
  };
  const asked = [];
  const typing = createDebouncer(SEARCH_DEBOUNCE_MS, clock);
  for (const text of ['r', 'ru', 'rus', 'rust']) {
    typing.schedule(() => asked.push(text));
    advance(120);
  }
  assert.deepEqual(asked, [], 'no query while the keys come faster than the pause');
  advance(SEARCH_DEBOUNCE_MS - 120);
  assert.deepEqual(asked, ['rust'], 'one query for the word');
  advance(1000);
  assert.deepEqual(asked, ['rust']);

  typing.schedule(() => asked.push('go'));
  assert.equal(typing.isPending, true);
  typing.flush();
  assert.deepEqual(asked, ['rust', 'go']);
  assert.equal(typing.isPending, false);
  advance(1000);
  typing.schedule(() => asked.push('never'));
  typing.cancel();
  advance(1000);
  assert.deepEqual(asked, ['rust', 'go'], 'a cancelled search never runs');
  assert.ok(SEARCH_DEBOUNCE_MS >= 200 && SEARCH_DEBOUNCE_MS <= 300);
});

test('chat failures say what to do', () => {
  const cases = [
    [{ code: 'missing_key', message: 'AI key not configured' }, /Give your key/],
    [{ code: 'store_failed', message: 'Could not store key' }, /try again/],
    [{ code: 'invalid_payload', message: 'Missing key' }, /Paste your key/],
    [{ code: 'invalid_payload', message: 'Prompt is empty' }, /Type a question/],
    [{ code: 'ai_failed', message: 'HTTP 401' }, /HTTP 401.*check your key/],
    [{ code: 'bridge_unavailable' }, /open it again/],
    [undefined, /Try again/],
  ];
  for (const [error, expected] of cases) assert.match(chatErrorText(error), expected, JSON.stringify(error));
});
