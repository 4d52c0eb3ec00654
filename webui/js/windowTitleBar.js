// The title bar a borderless window draws for itself: its title, dragging the window by it, and the
// minimise, zoom and close buttons. A double click on the bar zooms, as on a titled window.
//
// Each button's request names the window kind; the bar keeps the state the last request answered
// in `data-state` ("dragging", "minimized", "toggled", "closed", or "failed").

import { call } from './bridge.js';
import { element } from './flyout.js';

function control(kind, label, glyph, onClick) {
  const button = element('button', `titlebar-button titlebar-${kind}`, glyph);
  button.type = 'button';
  button.title = label;
  button.setAttribute('aria-label', label);
  button.addEventListener('click', onClick);
  return button;
}

export function createTitleBar(kind, title) {
  const bar = element('header', 'titlebar');
  bar.dataset.window = kind;
  const act = (method, payload) => call(method, { window: kind, ...payload })
    .then((result) => { bar.dataset.state = result.state; })
    .catch((error) => {
      bar.dataset.state = 'failed';
      console.warn(`${method} failed`, error);
    });
  const controls = element('div', 'titlebar-controls');
  controls.append(
    control('minimize', 'Minimise', '—', () => act('window.setMinimized', { minimized: true })),
    control('zoom', 'Zoom', '☐', () => act('window.toggleMaximize')),
    control('close', 'Close', '✕', () => act('window.close')),
  );
  bar.append(element('span', 'titlebar-title', title), controls);
  // The native side drags with the press it is handling, so the request goes out on the press.
  bar.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || event.detail > 1 || event.target.closest('button')) return;
    act('window.startDrag');
  });
  bar.addEventListener('dblclick', (event) => {
    if (!event.target.closest('button')) act('window.toggleMaximize');
  });
  return bar;
}

// Brings the window forward when it is shown but another window has the keyboard.
export function focusWhenNotKey(kind) {
  return call('window.status', { window: kind })
    .then((status) => (status.isVisible && !status.isKey ? call('window.focus', { window: kind }) : status))
    .catch((error) => console.warn(`${kind} could not be focused`, error));
}
