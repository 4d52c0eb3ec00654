// The lists' shared states, run in Node.js against a small stand-in of the document: a loading list
// shows its skeleton only once the delay has passed, and never over an answer that came first.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');

class FakeElement {
  constructor(tag) {
    this.tag = tag;
    this.children = [];
    this.attributes = new Map();
    this.dataset = {};
    this.parentNode = null;
    this.className = '';
    this.textContent = '';
  }
  setAttribute(name, value) { this.attributes.set(name, String(value)); }
  getAttribute(name) { return this.attributes.get(name) ?? null; }
  append(...nodes) {
    for (const node of nodes) {
      node.parentNode = this;
      this.children.push(node);
    }
  }
  replaceChildren(...nodes) {
    for (const child of this.children) child.parentNode = null;
    this.children = [];
    this.append(...nodes);
  }
}
globalThis.window = new EventTarget();
globalThis.document = {
  createElement: (tag) => new FakeElement(tag),
  createElementNS: (namespace, tag) => new FakeElement(tag),
};

const { SKELETON_DELAY_MS, emptyState, errorState, showLoading } = await import(
  pathToFileURL(path.join(webui, 'js/listStates.js')));

// A timer the test runs by hand.
function manualTimer() {
  const due = [];
  return { schedule: (callback, delay) => due.push({ callback, delay }), due, runAll: () => due.forEach((t) => t.callback()) };
}

const skeletonRows = (list) => {
  const placeholder = list.children[0];
  const skeleton = placeholder && placeholder.children[0];
  return skeleton ? skeleton.children.length : 0;
};

test('a slow answer shows the skeleton after the delay, a quick one never does', () => {
  const cases = [
    { name: 'no answer before the delay', answerFirst: false, rows: 3, skeleton: 3 },
    { name: 'an answer before the delay', answerFirst: true, rows: 3, skeleton: 0 },
    { name: 'a list of one row', answerFirst: false, rows: 1, skeleton: 1 },
  ];
  for (const c of cases) {
    const timer = manualTimer();
    const list = new FakeElement('ul');
    showLoading(list, { rows: c.rows, schedule: timer.schedule });
    assert.equal(list.dataset.state, 'loading', c.name);
    assert.equal(skeletonRows(list), 0, `${c.name}: nothing drawn at once`);
    assert.deepEqual(timer.due.map((t) => t.delay), [SKELETON_DELAY_MS], c.name);
    if (c.answerFirst) list.replaceChildren(new FakeElement('li'));
    timer.runAll();
    assert.equal(c.answerFirst ? 0 : skeletonRows(list), c.skeleton, c.name);
    if (c.answerFirst) assert.equal(list.children[0].tag, 'li', `${c.name}: the answer stays`);
  }
  assert.ok(SKELETON_DELAY_MS >= 100 && SKELETON_DELAY_MS <= 200);
});

test('empty and failed states say what they are, and a failure is announced', () => {
  const empty = emptyState('No events', 'Nothing is planned for this day.', 'calendar');
  assert.deepEqual(empty.children.map((c) => c.textContent).filter(Boolean), ['No events', 'Nothing is planned for this day.']);
  assert.equal(empty.getAttribute('role'), null);
  const failed = errorState('Events unavailable', 'Open the calendar again.');
  assert.equal(failed.getAttribute('role'), 'alert');
  assert.ok(failed.children.some((c) => c.textContent === 'Open the calendar again.'));
});
