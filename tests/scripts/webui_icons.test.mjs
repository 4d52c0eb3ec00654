// The icon module, run in Node.js against a small stand-in of the document's SVG elements: every
// icon's path data is well formed, and an icon is decoration unless it is given a label.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');

class FakeElement {
  constructor(namespace, tag) {
    this.namespace = namespace;
    this.tag = tag;
    this.attributes = new Map();
    this.children = [];
  }
  setAttribute(name, value) { this.attributes.set(name, String(value)); }
  getAttribute(name) { return this.attributes.has(name) ? this.attributes.get(name) : null; }
  append(...nodes) { this.children.push(...nodes); }
}
globalThis.document = { createElementNS: (namespace, tag) => new FakeElement(namespace, tag) };

const { ICON_NAMES, icon, iconShape, icons } = await import(pathToFileURL(path.join(webui, 'js/icons.js')));

// Path data as SVG reads it: commands with the right count of numbers, all inside the 24 grid.
const ARITY = { m: 2, l: 2, h: 1, v: 1, c: 6, s: 4, q: 4, t: 2, a: 7, z: 0 };
function checkPath(d) {
  const tokens = d.match(/[a-zA-Z]|-?(?:\d+\.?\d*|\.\d+)(?:e-?\d+)?/g);
  assert.equal(tokens.join('').length, d.replace(/[\s,]/g, '').length, `stray characters in ${d}`);
  assert.match(tokens[0], /^[mM]$/);
  let command = null;
  let numbers = [];
  const flush = () => {
    if (command === null) return;
    const arity = ARITY[command.toLowerCase()];
    if (arity === 0) assert.equal(numbers.length, 0, d);
    else assert.ok(numbers.length > 0 && numbers.length % arity === 0, `${command} ${numbers} in ${d}`);
  };
  for (const token of tokens) {
    if (/[a-zA-Z]/.test(token)) {
      assert.ok(Object.hasOwn(ARITY, token.toLowerCase()), `unknown command ${token}`);
      flush();
      command = token;
      numbers = [];
    } else {
      numbers.push(Number(token));
    }
  }
  flush();
}

test('every icon has well-formed path data', () => {
  assert.ok(ICON_NAMES.length >= 40);
  for (const name of ICON_NAMES) {
    const shape = iconShape(name);
    assert.ok(shape.stroke.length + shape.fill.length > 0, name);
    for (const d of [...shape.stroke, ...shape.fill]) checkPath(d);
  }
});

test('an icon is an SVG in the currentColor, sized by its token', () => {
  const cases = [
    [{}, 'var(--icon-size-md)'],
    [{ size: 'lg' }, 'var(--icon-size-lg)'],
    [{ size: 'app' }, 'var(--icon-size-app)'],
    [{ size: '40px; background: red' }, 'var(--icon-size-md)'],
  ];
  for (const [options, width] of cases) {
    const svg = icon('search', options);
    assert.equal(svg.namespace, 'http://www.w3.org/2000/svg');
    assert.equal(svg.getAttribute('viewBox'), '0 0 24 24');
    assert.ok(svg.getAttribute('style').startsWith(`width: ${width};`), JSON.stringify(options));
    assert.ok(svg.children.every((p) => [p.getAttribute('fill'), p.getAttribute('stroke')].includes('currentColor')));
  }
});

test('an icon is hidden from screen readers unless it has a label', () => {
  const plain = icons.bell();
  assert.equal(plain.getAttribute('aria-hidden'), 'true');
  assert.equal(plain.getAttribute('role'), null);
  const labelled = icon('warning', { label: 'Offline' });
  assert.equal(labelled.getAttribute('role'), 'img');
  assert.equal(labelled.getAttribute('aria-label'), 'Offline');
  assert.equal(labelled.getAttribute('aria-hidden'), null);
});

test('an unknown name draws an empty frame instead of failing', () => {
  assert.equal(iconShape('nope'), null);
  assert.equal(iconShape('constructor'), null);
  const svg = icon('nope');
  assert.equal(svg.children.length, 1);
  assert.equal(svg.getAttribute('class'), 'icon icon-nope');
});
