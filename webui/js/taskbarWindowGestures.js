// What a taskbar window button does besides its plain click ("window.taskbarClick"): a click with
// Shift held minimises the window or brings it back ("window.toggleMinimize"), and a middle click
// minimises it ("window.minimize"). The native side acts on its own queue and publishes the change
// with the next "taskbar.itemsChanged".

import { call } from './bridge.js';

function windowIdOf(target) {
  const button = target && target.closest ? target.closest('[data-window-id]') : null;
  const id = button ? Number(button.dataset.windowId) : NaN;
  return Number.isInteger(id) && id > 0 ? id : null;
}

function send(method, payload) {
  call(method, payload).catch((error) => console.warn(`${method} failed`, error));
}

export function installWindowGestures(panel) {
  // Capturing, so the button's own click handler never sees a Shift-click.
  panel.addEventListener('click', (event) => {
    const windowId = event.shiftKey ? windowIdOf(event.target) : null;
    if (windowId === null) return;
    event.stopPropagation();
    event.preventDefault();
    send('window.toggleMinimize', { windowId });
  }, true);
  panel.addEventListener('mousedown', (event) => {
    // Keeps the middle button from starting the page's own scrolling or pasting.
    if (event.button === 1 && windowIdOf(event.target) !== null) event.preventDefault();
  });
  panel.addEventListener('auxclick', (event) => {
    const windowId = event.button === 1 ? windowIdOf(event.target) : null;
    if (windowId === null) return;
    event.preventDefault();
    send('window.minimize', { windowId, minimized: true });
  });
}
