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
  // Drawn, but not yet under the engine's hover: the button where the pointer was last seen.
  const drawn = node('com.apple.Safari');
  assert.equal(liveButton(gone, [drawn], drawn), drawn);
  assert.equal(liveButton(gone, [drawn, successor], drawn), successor);
  assert.equal(liveButton(gone, [drawn], node('com.apple.Notes')), null);
  assert.equal(liveButton(kept, [drawn], drawn), kept);
});

const { PreviewHover, HOVER_DELAY_MS } = await import(pathToFileURL(path.join(webui, 'js/windowPreviews.js')));

// Steps a hover through the pointer's story on a clock of its own; answers the buttons whose
// preview opened, in order.
function previewsOpened(steps) {
  let now = 0;
  let due = [];
  const opened = [];
  const wanted = new Set();
  // Buttons the page drew anew before the engine put the pointer on their successor: opening
  // finds nothing to open for.
  const gone = new Set();
  const hover = new PreviewHover({
    wants: (button) => button !== 'no windows' && (button !== 'gains windows' || wanted.has(button)),
    open: (button) => !gone.has(button) && opened.push(button) > 0,
    schedule: (task, ms) => {
      const entry = { at: now + ms, task };
      due.push(entry);
      return () => { due = due.filter((other) => other !== entry); };
    },
  });
  for (const step of steps) {
    if (typeof step === 'number') {
      now += step;
      for (const entry of due.filter((other) => other.at <= now)) {
        due = due.filter((other) => other !== entry);
        entry.task();
      }
    } else if (step.over !== undefined) hover.over(step.over);
    else if (step.move !== undefined) hover.refresh(step.move);
    else if (step.wants !== undefined) wanted.add(step.wants);
    else if (step.gone !== undefined) gone.add(step.gone);
    else hover[step]();
  }
  return opened;
}

test('a preview opens once the pointer has rested on a button, and again only when it came back', () => {
  const rest = HOVER_DELAY_MS;
  const safari = { dataset: { bundleId: 'com.apple.Safari' } };
  const redrawnSafari = { dataset: { bundleId: 'com.apple.Safari' } };
  const cases = [
    ['rests', [{ over: 'Safari' }, rest], ['Safari']],
    ['passes over', [{ over: 'Safari' }, rest - 1, { over: 'Notes' }, rest - 1, 'leave', rest], []],
    ['moves on to the next button', [{ over: 'Safari' }, rest, { over: 'Notes' }, 'popupClosed', rest], ['Safari', 'Notes']],
    ['a button without windows', [{ over: 'no windows' }, rest], []],
    ['pressed before the preview', [{ over: 'Safari' }, 10, 'press', rest], []],
    ['left and came back, heard', [{ over: 'Safari' }, rest, 'leave', 'popupClosed', { over: 'Safari' }, rest],
      ['Safari', 'Safari']],
    // The page heard neither the leave nor a mouseover: the return reached it as moves alone.
    ['left and came back while the page was busy', [{ over: 'Safari' }, rest, 'popupClosed', { move: 'Safari' }, rest],
      ['Safari', 'Safari']],
    ['clicked, then moved on the same button', [{ over: 'Safari' }, rest, 'press', 'popupClosed', { move: 'Safari' }, rest],
      ['Safari']],
    // The button the pointer rests on gained its windows, or was drawn anew with them, without a mouseover.
    ['a button that gains its windows under a resting pointer',
      [{ over: 'gains windows' }, rest, { wants: 'gains windows' }, { move: 'gains windows' }, rest], ['gains windows']],
    ['its button drawn anew while the preview shows',
      [{ over: safari }, rest, { move: redrawnSafari }, rest], [safari]],
    ['moves over a button whose preview is shown', [{ over: 'Safari' }, rest, { move: 'Safari' }, rest], ['Safari']],
    ['clicked, left and came onto it anew', [{ over: 'Safari' }, rest, 'press', 'popupClosed', 'leave', { over: 'Safari' }, rest],
      ['Safari', 'Safari']],
    // The preview fell due for a button already drawn anew, before the engine moved its hover onto
    // the successor: the next word of the successor arms it again.
    ['its button drawn anew as the preview fell due',
      [{ over: safari }, { gone: safari }, rest, { move: redrawnSafari }, rest], [redrawnSafari]],
    ['its button drawn anew before the preview fell due',
      [{ over: safari }, rest - 1, { move: redrawnSafari }, { gone: safari }, 1], [redrawnSafari]],
    ['clicked, then its button drawn anew under the pointer',
      [{ over: safari }, rest, 'press', 'popupClosed', { move: redrawnSafari }, rest], [safari]],
  ];
  for (const [story, steps, expected] of cases) assert.deepEqual(previewsOpened(steps), expected, story);
});

const { retryDelay, RETRY_DELAYS_MS } = await import(pathToFileURL(path.join(webui, 'js/windowPreviews.js')));

test('a picture whose capture failed is asked for again once no other is on its way, a few times', () => {
  const cases = [
    [['true', 'true'], 0, null],                  // every picture came
    [['failed', 'false'], 0, null],               // wait for the one still on its way
    [['failed', 'true'], 0, RETRY_DELAYS_MS[0]],
    [['failed', 'failed'], 1, RETRY_DELAYS_MS[1]],
    [['failed'], RETRY_DELAYS_MS.length, null],   // given up
    [[], 0, null],
  ];
  for (const [states, attempt, expected] of cases) assert.equal(retryDelay(states, attempt), expected, `${states} ${attempt}`);
});
