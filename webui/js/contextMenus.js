// Right-clicks on the taskbar open the native menus: on an application's button the
// application's menu ("taskbar.contextMenu"), on a tray icon the tray menu ("tray.contextMenu"),
// and anywhere else on the bar that is not a button the shell's own menu
// ("taskbar.emptyContextMenu"). Each request carries the rectangle of what was clicked, so the
// native side places the menu beside it; the page's own menu never shows.
//
// Buttons take part by their data attributes: an application's button carries
// data-bundle-id, data-app-name and, when known, data-app-path and data-window-id; a tray icon
// carries data-tray-item as well.

import { call } from './bridge.js';
import { anchorOf } from './flyoutToggle.js';

function appOf(node) {
  const app = { bundleId: node.dataset.bundleId, name: node.dataset.appName || node.dataset.bundleId };
  if (node.dataset.appPath) app.path = node.dataset.appPath;
  return app;
}

// The request a right-click at `point` on `target` sends, or null when the click belongs to a
// button of the taskbar's own (start, search, a flyout), which keeps it.
export function menuRequestFor(target, point) {
  const app = target.closest('[data-bundle-id]');
  if (app && app.dataset.trayItem !== undefined) {
    return { method: 'tray.contextMenu', payload: { app: appOf(app), anchor: anchorOf(app) } };
  }
  if (app) {
    const payload = { app: appOf(app), anchor: anchorOf(app) };
    const windowId = Number(app.dataset.windowId);
    if (app.dataset.windowId && Number.isFinite(windowId)) payload.windowId = windowId;
    return { method: 'taskbar.contextMenu', payload };
  }
  if (target.closest('button')) return null;
  return {
    method: 'taskbar.emptyContextMenu',
    payload: { anchor: { x: point.x, y: point.y, width: 1, height: 1 } },
  };
}

export function installContextMenus(panel) {
  panel.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    const request = menuRequestFor(event.target, { x: event.clientX, y: event.clientY });
    if (!request) return;
    panel.dataset.contextMenu = request.method;
    call(request.method, request.payload)
      .then(() => { panel.dataset.contextMenuState = 'opened'; })
      .catch((error) => {
        panel.dataset.contextMenuState = 'failed';
        console.warn(`${request.method} failed`, error);
      });
  });
}
