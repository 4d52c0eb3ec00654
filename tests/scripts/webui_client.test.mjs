// The stand-in web application's bridge client and router, run in Node.js against a stand-in of the
// page's window and of the native script message handler.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');

const posted = [];
let postMessage = (message) => posted.push(structuredClone(message));
globalThis.window = new EventTarget();
// The native side hears the page's messages to its own window that name its handler.
window.location = { protocol: 'quorvantile:' };
window.postMessage = (data, targetOrigin) => {
  assert.equal(targetOrigin, '*');
  assert.equal(data.handler, 'qvtBridge');
  postMessage(data.body);
};

const bridge = await import(pathToFileURL(path.join(webui, 'js/bridge.js')));
const { routeKind } = await import(pathToFileURL(path.join(webui, 'js/router.js')));

function answer(detail) {
  window.dispatchEvent(new CustomEvent('qvt:response', { detail }));
}
function push(detail) {
  window.dispatchEvent(new CustomEvent('qvt:event', { detail }));
}

test('each request carries a fresh id and resolves with the response bearing that id', async () => {
  posted.length = 0;
  const first = bridge.request('taskbar.items');
  const second = bridge.request('window.open', { window: 'start' });
  assert.equal(posted.length, 2);
  assert.deepEqual(Object.keys(posted[0]).sort(), ['id', 'type']);
  assert.deepEqual(posted[1].payload, { window: 'start' });
  assert.notEqual(posted[0].id, posted[1].id);

  answer({ id: 'unknown', ok: false, error: { code: 'invalid_request', message: 'Malformed bridge message' } });
  answer({ id: posted[1].id, ok: true, result: { state: 'opened' } });
  answer({ id: posted[0].id, ok: true, result: { items: [] } });
  assert.deepEqual(await second, { id: posted[1].id, ok: true, result: { state: 'opened' } });
  assert.deepEqual((await first).result, { items: [] });
});

test('a response is used once; a repeated one changes nothing', async () => {
  posted.length = 0;
  const pending = bridge.request('settings.snapshot');
  const id = posted[0].id;
  answer({ id, ok: true, result: { n: 1 } });
  answer({ id, ok: true, result: { n: 2 } });
  assert.deepEqual((await pending).result, { n: 1 });
});

test('call resolves with the result and rejects a failed response with its code', async () => {
  posted.length = 0;
  const ok = bridge.call('a.b');
  const failed = bridge.call('c.d');
  answer({ id: posted[0].id, ok: true, result: { x: 1 } });
  answer({ id: posted[1].id, ok: false, error: { code: 'invalid_payload', message: 'Missing window' } });
  assert.deepEqual(await ok, { x: 1 });
  await assert.rejects(failed, { name: 'BridgeError', code: 'invalid_payload', message: 'Missing window' });
});

test('a request that cannot be posted rejects at once', async () => {
  postMessage = () => {
    throw new Error('DataCloneError');
  };
  await assert.rejects(bridge.request('x.y', { f() {} }), /DataCloneError/);
  postMessage = (message) => posted.push(structuredClone(message));

  // A page of any other scheme has no native side.
  const location = window.location;
  window.location = { protocol: 'https:' };
  assert.equal(bridge.isAvailable(), false);
  await assert.rejects(bridge.request('x.y'), { code: 'bridge_unavailable' });
  window.location = location;
});

test('events reach their subscribers, every-event subscribers, and no one after unsubscribing', () => {
  const seen = [];
  const stop = bridge.onEvent('settings.changed', (payload) => seen.push(['settings', payload]));
  bridge.onEvent('settings.changed', () => {
    throw new Error('a broken listener');
  });
  const stopAll = bridge.onEvent('*', (payload, event) => seen.push(['*', event.type]));
  const originalError = console.error;
  console.error = () => {};
  try {
    push({ type: 'settings.changed', payload: { a: 1 } });
    push({ type: 'window.close', payload: { window: 'start' } });
    push({ payload: {} });
    push(null);
    stop();
    stopAll();
    push({ type: 'settings.changed', payload: { a: 2 } });
  } finally {
    console.error = originalError;
  }
  assert.deepEqual(seen, [['settings', { a: 1 }], ['*', 'settings.changed'], ['*', 'window.close']]);
});

test('the router knows exactly the twelve panel kinds', () => {
  const cases = [
    ['#/taskbar', 'taskbar'],
    ['#/quickSettings', 'quickSettings'],
    ['#/securityDialog', 'securityDialog'],
    ['#/', ''],
    ['', ''],
    ['#', ''],
    ['#/quicksettings', null],
    ['#/Taskbar', null],
    ['#taskbar', null],
    ['#/start/extra', null],
    ['#/constructor', null],
  ];
  for (const [hash, kind] of cases) assert.equal(routeKind(hash), kind, hash);
});

test('the page keeps the last status of each permission it was told', () => {
  assert.deepEqual(bridge.permissions(), {});
  push({ type: 'permission.changed', payload: { permission: 'accessibility', status: 'denied' } });
  push({ type: 'permission.changed', payload: { permission: 'calendar', status: 'notDetermined' } });
  push({ type: 'permission.changed', payload: { permission: 'accessibility', status: 'granted' } });
  push({ type: 'permission.changed', payload: { permission: 'automation' } });
  push({ type: 'permission.changed' });
  push({ type: 'settings.changed', payload: { permission: 'x', status: 'y' } });
  assert.deepEqual(bridge.permissions(), { accessibility: 'granted', calendar: 'notDetermined' });
  bridge.permissions().accessibility = 'changed by the caller';
  assert.equal(bridge.permissions().accessibility, 'granted');
});
