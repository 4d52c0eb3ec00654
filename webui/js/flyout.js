// What every flyout page shares: its frame, closing on Escape through "window.close", and a list
// that shows a bridge result or says why there is none.

import { call } from './bridge.js';

export function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

let stopEscape = null;

// Shows a flyout of `kind` with a title and its body; Escape asks the native side to close it.
export function mountFlyout(root, kind, title, ...body) {
  const panel = element('section', `panel panel-flyout panel-${kind}`);
  panel.dataset.kind = kind;
  if (title) panel.append(element('h1', 'panel-title', title));
  panel.append(...body);
  root.replaceChildren(panel);
  if (stopEscape) stopEscape();
  const onKey = (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    call('window.close', { window: kind }).catch((error) => console.warn(`${kind} did not close`, error));
  };
  document.addEventListener('keydown', onKey);
  stopEscape = () => document.removeEventListener('keydown', onKey);
  return panel;
}

// Fills `list` from a bridge request: `render(result)` answers the rows; an empty answer or a
// failure shows `emptyText` or the error's message instead.
export function fillFromBridge(list, method, render, emptyText, payload) {
  list.replaceChildren(element('p', 'flyout-note', 'Loading…'));
  return call(method, payload)
    .then((result) => {
      const rows = render(result) || [];
      list.replaceChildren(...(rows.length ? rows : [element('p', 'flyout-note', emptyText)]));
      list.dataset.state = rows.length ? 'loaded' : 'empty';
    })
    .catch((error) => {
      list.replaceChildren(element('p', 'flyout-note', `${emptyText} (${error.message})`));
      list.dataset.state = 'unavailable';
    });
}
