// Window previews: resting the pointer on a taskbar button of an application with windows opens the
// window-list popup for it, and the popup shows a live picture of each window with its title.
//
// A taskbar button takes part by carrying `data-bundle-id` and `data-window-ids` (window numbers,
// comma-separated). The popup asks "window.thumbnails.start" for pictures of its windows, shows each
// at the URL it is given (a placeholder until the first capture arrives), swaps in every
// "window.thumbnailUpdated" and ends the session when it goes away. Previews follow the setting
// "taskbar.showWindowPreviews".

import { call, onEvent } from './bridge.js';
import { element } from './flyout.js';
import { anchorOf } from './flyoutToggle.js';
import { iconButton } from './icons.js';
import { installGridKeys } from './gridKeys.js';
import { emptyState, errorState, showLoading } from './listStates.js';

export const HOVER_DELAY_MS = 400;
// A capture that failed (a busy machine, a window that was moving) is asked for again after these
// pauses, once no other picture of the popup is still on its way.
export const RETRY_DELAYS_MS = [1000, 2000, 4000, 8000];
// The largest picture in points; the native side scales it to the display.
export const PREVIEW_SIZE = { maxWidth: 200, maxHeight: 120 };

// The window numbers a taskbar button names: positive integers only, in order.
export function windowIdsOf(text) {
  return String(text || '').split(',').map((part) => Number(part.trim()))
    .filter((id) => Number.isInteger(id) && id > 0);
}

// The titles of the windows in a "taskbar.items" answer, by window number.
export function titlesOf(items) {
  const titles = new Map();
  for (const window of (items && Array.isArray(items.windows) ? items.windows : [])) {
    if (window && typeof window.id === 'number') titles.set(window.id, window.title || window.name || '');
  }
  return titles;
}

// The window numbers of one application in a "taskbar.items" answer, in the list's order.
export function windowsOfApplication(items, bundleId) {
  const windows = items && Array.isArray(items.windows) ? items.windows : [];
  return windows.filter((window) => window && window.bundleId === bundleId && typeof window.id === 'number')
    .map((window) => window.id);
}

// What the popup is titled: the application's name from the window list (its windows carry it),
// else from its pinned or running entry, and the bundle identifier only when nothing names it.
export function applicationName(items, bundleId) {
  const named = (entry) => entry && entry.bundleId === bundleId && typeof entry.name === 'string' && entry.name.trim();
  const lists = items ? [items.windows, items.running, items.pinned] : [];
  for (const list of lists) {
    const found = Array.isArray(list) ? list.find(named) : null;
    if (found) return found.name.trim();
  }
  return bundleId || '';
}

// The button a hover that began on `button` stands for now. The taskbar draws its buttons anew as
// its items change, so that node may have left the page by the time the popup opens: its successor
// is the button of the same application the pointer rests on, and none once the pointer moved on.
// A popup opened for a node no longer on the page would have no place to stand by. The engine
// moves its hover onto a new node only some time after drawing it, so `atPointer`, the button
// standing where the pointer was last seen, names the successor until then.
export function liveButton(button, buttons, atPointer = null) {
  if (button.isConnected) return button;
  const same = (node) => Boolean(node) && node.dataset.bundleId === button.dataset.bundleId;
  return buttons.find((node) => same(node) && node.matches(':hover')) || (same(atPointer) ? atPointer : null);
}

// When the popup asks again for its pictures, given what each card shows: 'false' (on its way),
// 'true' (a picture), 'failed' (the capture gave nothing); `attempt` counts the retries made.
// Answers a delay in milliseconds, or null when nothing is to be asked.
export function retryDelay(states, attempt) {
  if (!states.includes('failed') || states.includes('false')) return null;
  return attempt < RETRY_DELAYS_MS.length ? RETRY_DELAYS_MS[attempt] : null;
}

// ---- the taskbar side ----

// Which taskbar button the pointer rests on, and when its preview is due. The page hears the pointer
// through `over` (it came onto a node), `refresh` (it is over a node now), `leave`, `press` and
// `popupClosed`; the
// preview opens `HOVER_DELAY_MS` after the pointer came onto a button with windows.
//
// When the pointer leaves the taskbar and comes back while the page is busy, the web view merges
// the leave into the return: the page then hears no leave and no new mouseover, only moves over the
// button it still takes as hovered. So once the popup has closed, the hover is forgotten, and the
// next move over the button arms its preview again, unless the button was pressed: a pressed
// button has done its work, and its preview stays away until the pointer comes onto it anew.
function sameApplication(a, b) {
  return Boolean(a.dataset && b.dataset && a.dataset.bundleId && a.dataset.bundleId === b.dataset.bundleId);
}

export class PreviewHover {
  // `wants(button)`: whether the button has a preview to show; `open(button)`: show it, answering
  // false when it found nothing to show it for; `schedule(task, ms)`: run the task later, answering
  // a function that cancels it.
  constructor({ wants, open, schedule, onEnter = () => {}, onExit = () => {} }) {
    Object.assign(this, { wants, open, schedule, onEnter, onExit });
    this.current = null;
    this.pressed = false;
    this.shown = false;
    this.cancelDue = null;
  }

  // The pointer is over `button` now, whatever the page heard before: the taskbar draws its buttons
  // anew as its items change, and under a pointer at rest the engine may say nothing of the new
  // button, or of the windows a button has gained. Arms the preview unless one is due, shown, or
  // the button was pressed.
  refresh(button) {
    // The same application's button drawn anew keeps the preview that is due or shown, and stays
    // pressed when the old one was.
    if (button && this.current && button !== this.current && (this.shown || this.cancelDue || this.pressed)
        && sameApplication(button, this.current)) {
      this.current = button;
      this.onEnter(button);
      return;
    }
    if (button !== this.current) return this.over(button);
    if (!button || this.pressed || this.shown || this.cancelDue || !this.wants(button)) return;
    this.arm(button);
  }

  over(button) {
    if (button === this.current) return;
    this.leave();
    this.current = button;
    if (!button || !this.wants(button)) return;
    this.arm(button);
  }

  arm(button) {
    this.onEnter(button);
    this.cancelDue = this.schedule(() => {
      this.cancelDue = null;
      this.shown = true;
      // A button drawn anew meanwhile stands in for the one armed. A preview that found no button
      // to open for (the engine had not yet put the pointer on its successor) is not shown, so the
      // next move or drawing over the successor arms it again instead of taking it as shown.
      if (this.open(this.current) === false) this.shown = false;
    }, HOVER_DELAY_MS);
  }

  leave() {
    this.forget();
    this.pressed = false;
  }

  press() {
    this.disarm();
    this.pressed = true;
  }

  // A preview still due belongs to a button the pointer came onto after the closed popup's.
  popupClosed() {
    this.shown = false;
    if (!this.pressed && !this.cancelDue) this.forget();
  }

  forget() {
    this.disarm();
    this.shown = false;
    if (this.current) this.onExit(this.current);
    this.current = null;
  }

  disarm() {
    if (this.cancelDue) this.cancelDue();
    this.cancelDue = null;
  }
}

let stopFollowingSettings = null;
let stopFollowingClose = null;

export function attachWindowPreviews(panel) {
  let previewsOn = true;
  let isOpen = false;
  // Where the pointer was last seen over the taskbar, in the page's coordinates.
  let pointer = null;
  const buttonAt = (event) => (event.target && event.target.closest ? event.target.closest('[data-bundle-id]') : null);
  const buttonAtPointer = () => {
    const node = pointer && document.elementFromPoint(pointer.x, pointer.y);
    const button = node && node.closest ? node.closest('[data-bundle-id]') : null;
    return button && panel.contains(button) ? button : null;
  };
  const seen = (event) => {
    pointer = { x: event.clientX, y: event.clientY };
    return buttonAt(event);
  };
  const hover = new PreviewHover({
    wants: (button) => previewsOn && windowIdsOf(button.dataset.windowIds).length > 0,
    open: (button) => open(button),
    schedule: (task, ms) => {
      const timer = setTimeout(task, ms);
      return () => clearTimeout(timer);
    },
    // The preview names the windows itself; the button's tooltip would only cover it.
    onEnter: hideTooltip,
    onExit: restoreTooltip,
  });
  const follow = (snapshot) => {
    previewsOn = !(snapshot && snapshot.taskbar && snapshot.taskbar.showWindowPreviews === false);
  };
  call('settings.snapshot').then(follow).catch(() => {});
  if (stopFollowingSettings) stopFollowingSettings();
  stopFollowingSettings = onEvent('settings.changed', follow);
  if (stopFollowingClose) stopFollowingClose();
  stopFollowingClose = onEvent('window.close', (payload) => {
    if (!payload || payload.window !== 'taskbarAppWindows') return;
    isOpen = false;
    hover.popupClosed();
  });
  const open = (hovered) => {
    const button = liveButton(hovered, [...panel.querySelectorAll('[data-bundle-id]')], buttonAtPointer());
    if (!button) return false;
    if (button !== hover.current) {
      hover.current = button;
      hideTooltip(button);
    }
    const windowIds = windowIdsOf(button.dataset.windowIds);
    if (!previewsOn || !windowIds.length) return false;
    isOpen = true;
    call('taskbar.appWindows.open', { bundleId: button.dataset.bundleId, windowIds, anchor: anchorOf(button) })
      .catch((error) => {
        isOpen = false;
        // No popup stands: the next move over the button may ask again.
        hover.popupClosed();
        console.warn('the window previews did not open', error);
      });
    return true;
  };
  panel.addEventListener('mouseover', (event) => hover.over(seen(event)));
  panel.addEventListener('mousemove', (event) => hover.refresh(seen(event)));
  new MutationObserver(() => {
    const under = panel.querySelector('[data-bundle-id]:hover') || buttonAtPointer();
    if (under) hover.refresh(under);
  }).observe(panel, { childList: true, subtree: true, attributes: true, attributeFilter: ['data-window-ids'] });
  panel.addEventListener('mouseleave', () => {
    pointer = null;
    hover.leave();
  });
  // A right click asks for a menu: an open preview gives way to it, and a pending one never opens.
  panel.addEventListener('contextmenu', () => {
    hover.press();
    if (isOpen) {
      isOpen = false;
      call('window.close', { window: 'taskbarAppWindows' }).catch(() => {});
    }
  }, true);
  // A button that was pressed has done its work; its preview would be in the way.
  panel.addEventListener('mousedown', () => hover.press(), true);
}

function hideTooltip(button) {
  if (!button.title) return;
  button.dataset.tooltip = button.title;
  button.removeAttribute('title');
}

function restoreTooltip(button) {
  if (button.dataset.tooltip === undefined) return;
  button.title = button.dataset.tooltip;
  delete button.dataset.tooltip;
}

// ---- the popup side ----

let liveSession = null;
let stopUpdates = null;
let retryTimer = null;

function endSession() {
  clearTimeout(retryTimer);
  if (liveSession) call('window.thumbnails.cancel', { sessionId: liveSession }).catch(() => {});
  liveSession = null;
}

window.addEventListener('pagehide', endSession);

function previewCard(item, title, onFailed) {
  const card = element('button', 'window-preview');
  card.type = 'button';
  card.dataset.windowId = String(item.windowId);
  card.setAttribute('aria-label', title);
  const image = element('img', 'window-preview-image');
  image.alt = '';
  // The scheme answers a one-pixel placeholder for a window it has no picture of.
  image.addEventListener('load', () => {
    if (card.dataset.ready === 'true' && image.naturalWidth <= 1) {
      card.dataset.ready = 'failed';
      onFailed();
    }
  });
  image.src = item.url;
  card.dataset.ready = String(Boolean(item.ready));
  const frame = element('span', 'window-preview-frame');
  frame.append(image);
  card.append(element('span', 'window-preview-title', title), frame);
  card.addEventListener('click', () => {
    call('window.activate', { windowId: item.windowId })
      .then(() => call('window.close', { window: 'taskbarAppWindows' }))
      .catch((error) => console.warn('the window did not come forward', error));
  });
  return card;
}

let movingInList = null;

// Fills `list` with the previews of the target's windows ({bundleId, windowIds}); `onName` hears
// the application's name as soon as the window list gives it.
export async function showWindowPreviews(list, target, onName = () => {}) {
  endSession();
  if (stopUpdates) stopUpdates();
  stopUpdates = onEvent('window.thumbnailUpdated', (payload) => {
    const card = payload && list.querySelector(`.window-preview[data-window-id="${Number(payload.windowId)}"]`);
    if (!card || typeof payload.url !== 'string') return;
    card.dataset.ready = 'true';
    card.querySelector('.window-preview-image').src = payload.url;
  });
  if (movingInList !== list) {
    installGridKeys(list, '.window-preview');
    movingInList = list;
  }
  showLoading(list, { rows: 1 });
  const items = await call('taskbar.items').catch(() => null);
  onName(applicationName(items, target.bundleId));
  const titles = titlesOf(items);
  const ids = Array.isArray(target.windowIds) && target.windowIds.length ? target.windowIds
    : windowsOfApplication(items, target.bundleId);
  if (!ids.length) {
    list.replaceChildren(emptyState('No open windows'));
    list.dataset.state = 'empty';
    return;
  }
  let retries = 0;
  const cardOf = (windowId) => list.querySelector(`.window-preview[data-window-id="${Number(windowId)}"]`);
  const askAgainIfFailed = () => {
    const delay = retryDelay([...list.querySelectorAll('.window-preview')].map((card) => card.dataset.ready), retries);
    if (delay === null) return;
    retries += 1;
    clearTimeout(retryTimer);
    retryTimer = setTimeout(async () => {
      const again = await call('window.thumbnails.start', { windowIds: ids, ...PREVIEW_SIZE }).catch(() => null);
      if (!again) return;
      liveSession = again.sessionId;
      for (const item of again.items) {
        const card = cardOf(item.windowId);
        if (!card) continue;
        card.dataset.ready = String(Boolean(item.ready));
        if (item.ready) card.querySelector('.window-preview-image').src = item.url;
      }
    }, delay);
  };
  try {
    const started = await call('window.thumbnails.start', { windowIds: ids, ...PREVIEW_SIZE });
    liveSession = started.sessionId;
    const titleOf = (item) => titles.get(item.windowId) || `Window ${item.windowId}`;
    list.replaceChildren(...started.items.map((item) => previewCard(item, titleOf(item), askAgainIfFailed)));
    list.dataset.state = 'loaded';
  } catch (error) {
    list.replaceChildren(errorState(`No previews (${error.message})`,
      'Allow Screen Recording in Settings › Privacy & security.'));
    list.dataset.state = 'unavailable';
  }
}

// The popup's own close button: ends the previews and the popup.
export function closeButton() {
  return iconButton('window-previews-close', 'close', 'Close', () => {
    endSession();
    call('window.close', { window: 'taskbarAppWindows' }).catch(() => {});
  }, { size: 'sm' });
}
