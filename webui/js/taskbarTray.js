// The tray of menu-bar applications: their icons on the taskbar's right side, and the rest in the
// tray popup that the chevron opens.
//
// Both ask for "tray.items" and follow "tray.itemsChanged". An icon is dragged within its group or
// onto the other one (the chevron on the taskbar; the "Show in taskbar" strip in the popup), which
// sends "tray.reorder" with the place among the icons shown, not counting the dragged one.

import { call, onEvent } from './bridge.js';
import { element, mountFlyout } from './flyout.js';
import { anchorOf } from './flyoutToggle.js';
import { installGridKeys } from './gridKeys.js';
import { emptyState, showLoading } from './listStates.js';

const DRAG_TYPE = 'application/x-quorvantile-tray';

function warn(what) {
  return (error) => console.warn(what, error);
}

// The place a dropped icon takes among `ids` (a group as shown): before `beforeId`, or at the end
// when there is none; the dragged icon itself does not count.
export function dropIndex(ids, draggedId, beforeId) {
  const others = ids.filter((id) => id !== draggedId);
  const index = beforeId === undefined || beforeId === null ? -1 : others.indexOf(beforeId);
  return index < 0 ? others.length : index;
}

// The request that moves an icon into a group.
export function reorderPayload(bundleId, target, targetIndex) {
  return { bundleId, target, targetIndex };
}

// The two groups of a tray payload, each a list of applications with an id and a name.
export function trayGroups(payload) {
  const group = (key) => (payload && Array.isArray(payload[key]) ? payload[key] : [])
    .filter((app) => app && typeof app.bundleId === 'string');
  return { visible: group('visible'), overflow: group('overflow') };
}

function sendMove(bundleId, target, index) {
  call('tray.reorder', reorderPayload(bundleId, target, index)).catch(warn('the tray icon did not move'));
}

// Whether a drag of a tray icon is under way, from the drag events the page sees: its own icons'
// start and end, and icons of another panel entering and leaving it (counted, as enter and leave
// come in pairs for every element on the way).
export function createDragTracker() {
  let own = false;
  let entered = 0;
  return {
    get isDragging() {
      return own || entered > 0;
    },
    started() { own = true; },
    ended() {
      own = false;
      entered = 0;
    },
    entered() { entered += 1; },
    left() { entered = Math.max(0, entered - 1); },
  };
}

// What a click on a tray icon does: the application's tray menu beside the icon, as a click on a
// menu-bar item opens its menu.
export function trayMenuRequest(app, anchor) {
  const payload = { bundleId: app.bundleId, name: app.name || app.bundleId };
  if (app.path) payload.path = app.path;
  return { app: payload, anchor };
}

function openTrayMenu(app, button) {
  call('tray.contextMenu', trayMenuRequest(app, anchorOf(button))).catch(warn('the tray menu did not open'));
}

function draggedId(event) {
  return event.dataTransfer ? event.dataTransfer.getData(DRAG_TYPE) || event.dataTransfer.getData('text/plain') : '';
}

function iconButton(app, className) {
  const button = element('button', className);
  button.type = 'button';
  button.title = app.name;
  button.draggable = true;
  button.dataset.bundleId = app.bundleId;
  button.setAttribute('aria-label', app.name);
  const image = element('img', 'tray-icon-image');
  image.alt = '';
  image.draggable = false;
  if (app.icon) image.src = `data:image/png;base64,${app.icon}`;
  button.append(image);
  button.dataset.appName = app.name || app.bundleId;
  if (app.path) button.dataset.appPath = app.path;
  button.dataset.trayItem = '';
  button.addEventListener('click', () => openTrayMenu(app, button));
  button.addEventListener('dragstart', (event) => {
    event.dataTransfer.setData(DRAG_TYPE, app.bundleId);
    event.dataTransfer.setData('text/plain', app.bundleId);
    event.dataTransfer.effectAllowed = 'move';
  });
  return button;
}

// Makes `zone` accept dropped icons into `target`; `ids()` is the group as shown and `beforeOf`
// says which icon a drop lands before (nothing: the end).
function acceptDrops(zone, target, ids, beforeOf) {
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('is-drop-target');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('is-drop-target'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('is-drop-target');
    const id = draggedId(event);
    if (id) sendMove(id, target, dropIndex(ids(), id, beforeOf(event)));
  });
}

function iconBefore(event) {
  const icon = event.target instanceof Element ? event.target.closest('[data-bundle-id]') : null;
  return icon ? icon.dataset.bundleId : null;
}

function follow(show) {
  const stop = onEvent('tray.itemsChanged', show);
  call('tray.items').then(show).catch(warn('the tray is unknown'));
  return stop;
}

let stopFollowingIcons = null;

// The visible icons, for the taskbar's right side; dropping on `chevron` moves an icon to the popup.
export function trayIcons(chevron) {
  const strip = element('div', 'taskbar-tray-icons');
  strip.dataset.state = 'loading';
  let shown = [];
  const show = (payload) => {
    shown = trayGroups(payload).visible;
    strip.replaceChildren(...shown.map((app) => iconButton(app, 'taskbar-button tray-icon')));
    strip.dataset.state = 'loaded';
    strip.dataset.count = String(shown.length);
  };
  acceptDrops(strip, 'visible', () => shown.map((app) => app.bundleId), iconBefore);
  if (chevron) acceptDrops(chevron, 'overflow', () => [], () => null);
  if (stopFollowingIcons) stopFollowingIcons();
  stopFollowingIcons = follow(show);
  return strip;
}

let stopFollowingPopup = null;

// The tray popup: the icons that are not on the taskbar on a grid, and, while an icon is dragged, a
// strip to drop it back onto the taskbar.
export function renderTrayPopup(root) {
  const grid = element('div', 'tray-overflow');
  grid.setAttribute('role', 'group');
  grid.setAttribute('aria-label', 'Hidden icons');
  const back = element('div', 'tray-show-in-taskbar', 'Show in taskbar');
  back.hidden = true;
  let groups = { visible: [], overflow: [] };
  const show = (payload) => {
    groups = trayGroups(payload);
    const icons = groups.overflow.map((app) => iconButton(app, 'tray-icon tray-overflow-icon'));
    const hadFocus = grid.contains(document.activeElement);
    grid.replaceChildren(...(icons.length ? icons : [emptyState('Nothing hidden', 'Drag icons here from the taskbar.')]));
    grid.dataset.state = icons.length ? 'loaded' : 'empty';
    grid.dataset.count = String(icons.length);
    if (hadFocus || document.activeElement === document.body) (grid.querySelector('button') || grid).focus();
  };
  acceptDrops(grid, 'overflow', () => groups.overflow.map((app) => app.bundleId), iconBefore);
  acceptDrops(back, 'visible', () => groups.visible.map((app) => app.bundleId), () => null);
  const panel = mountFlyout(root, 'tray', null, grid, back);
  followDrags(panel, back);
  installGridKeys(grid, '.tray-overflow-icon', () => 3);
  // A secondary click opens the same menu as a click; the page's own menu never shows.
  grid.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    const button = event.target instanceof Element ? event.target.closest('[data-bundle-id]') : null;
    if (button) button.click();
  });
  if (stopFollowingPopup) stopFollowingPopup();
  showLoading(grid, { rows: 1 });
  stopFollowingPopup = follow(show);
}

// The drop strip shows only while an icon is being dragged.
function followDrags(panel, strip) {
  const drags = createDragTracker();
  const update = () => {
    strip.hidden = !drags.isDragging;
    panel.classList.toggle('is-dragging', drags.isDragging);
  };
  panel.addEventListener('dragstart', () => { drags.started(); update(); });
  panel.addEventListener('dragend', () => { drags.ended(); update(); });
  panel.addEventListener('dragenter', () => { drags.entered(); update(); });
  panel.addEventListener('dragleave', () => { drags.left(); update(); });
  panel.addEventListener('drop', () => { drags.ended(); update(); });
}
