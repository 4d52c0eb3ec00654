// The stand-in web application's notifications panel, run in Node.js: how notifications group by
// application and how their times read.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();
const { groupByApplication, relativeTime, unreadIds } = await import(pathToFileURL(path.join(webui, 'js', 'notifications.js')));

const item = (id, appName, bundleId) => ({ id, appName, bundleId, title: id, body: '', timestamp: 0, icon: null });

test('notifications group by application in the order of each application\'s newest one', () => {
  const groups = groupByApplication([
    item('a', 'Mail', 'com.apple.mail'), item('b', 'Notes', 'com.apple.Notes'),
    item('c', 'Mail', 'com.apple.mail'), item('d', 'Banner app', null),
  ]);
  assert.deepEqual(groups.map((g) => [g.appName, g.items.map((i) => i.id)]),
    [['Mail', ['a', 'c']], ['Notes', ['b']], ['Banner app', ['d']]]);
  assert.deepEqual(groupByApplication([]), []);
});

test('times read as now, minutes or hours, and as a date after a day', () => {
  const now = 1_800_000_000_000;
  assert.equal(relativeTime(now / 1000 - 20, now), 'now');
  assert.equal(relativeTime(now / 1000 + 500, now), 'now');
  assert.equal(relativeTime(now / 1000 - 5 * 60, now), '5 min');
  assert.equal(relativeTime(now / 1000 - 3 * 3600 - 5, now), '3 h');
  assert.equal(relativeTime(now / 1000 - 2 * 86400, now), new Date(now - 2 * 86400 * 1000).toLocaleDateString());
});

test('only the unread notifications are marked read by "Mark all as read"', () => {
  const items = [{ ...item('a', 'Mail'), isRead: false }, { ...item('b', 'Mail'), isRead: true },
    { ...item('c', 'Notes'), isRead: false }];
  assert.deepEqual(unreadIds(items), ['a', 'c']);
  assert.deepEqual(unreadIds([]), []);
});
