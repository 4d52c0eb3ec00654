// What a taskbar window button does besides its plain click ("window.taskbarClick", which also
// brings a window in the background forward): a click with Shift held only minimises the window,
// or brings a minimised one back where it was ("window.minimize"). The native side acts on its own
// queue and publishes the change with the next "taskbar.itemsChanged".

import { call } from './bridge.js';

export function installWindowGestures(panel) {
  // Capturing, so the button's own click handler never sees a Shift-click.
  panel.addEventListener('click', (event) => {
    if (!event.shiftKey || !event.target.closest) return;
    const button = event.target.closest('[data-window-id]');
    const windowId = button ? Number(button.dataset.windowId) : NaN;
    if (!Number.isInteger(windowId) || windowId <= 0) return;
    event.stopPropagation();
    event.preventDefault();
    const minimized = !button.classList.contains('is-minimized');
    call('window.minimize', { windowId, minimized })
      .catch((error) => console.warn('window.minimize failed', error));
  }, true);
}
