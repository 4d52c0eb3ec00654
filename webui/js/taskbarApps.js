// The taskbar's application buttons: pinned applications first, then running ones that are not
// pinned, each with its icon and a dot while it runs; per the combine setting either one button per
// application or one button per window with its title (the active window highlighted, minimised
// ones dimmed).
//
// It asks for "taskbar.items" once and then follows "taskbar.itemsChanged", so the buttons always
// show what the native side last published. A window button sends "window.taskbarClick" (the native
// side activates, restores or minimises the window and publishes the change). Dragging a pinned
// button onto another pinned button sends "taskbar.reorder" with that button's place.

import { call, onEvent } from './bridge.js';
import { element } from './flyout.js';

function warn(what) {
  return (error) => console.warn(what, error);
}

// Pins an application to the end of the taskbar (the start menu's "Pin to taskbar").
export function pinApp(app) {
  const payload = { bundleId: app.bundleId };
  if (typeof app.path === 'string' && app.path !== '') payload.path = app.path;
  return call('taskbar.pin', payload);
}

// True when the settings ask for one button per application rather than per window: always, or
// ("auto", "overflow") only while the window buttons do not fit on the bar.
export function combinesButtons(settings, isCrowded = false) {
  const taskbar = (settings && settings.taskbar) || {};
  if (taskbar.combineMode === 'always' || taskbar.combineButtons === true) return true;
  return isCrowded && (taskbar.combineMode === 'auto' || taskbar.combineMode === 'overflow');
}

// The groups of buttons an items payload gives, in taskbar order: pinned applications, running ones
// that are not pinned, then windows of applications on neither list. Each group is
// { app, pinIndex (or -1), isRunning, isActive, windows }.
export function buttonGroups(items) {
  const pinned = (items && items.pinned) || [];
  const running = (items && items.running) || [];
  const windows = (items && items.windows) || [];
  const runningIds = new Set(running.map((app) => app.bundleId));
  const groups = [];
  const byId = new Map();
  const add = (app, pinIndex) => {
    if (byId.has(app.bundleId)) return;
    const group = { app, pinIndex, isRunning: runningIds.has(app.bundleId), windows: [] };
    byId.set(app.bundleId, group);
    groups.push(group);
  };
  pinned.forEach((app, index) => add(app, index));
  running.forEach((app) => add(app, -1));
  for (const win of windows) {
    if (!byId.has(win.bundleId)) add({ bundleId: win.bundleId, name: win.name, path: win.path, icon: win.icon }, -1);
    const group = byId.get(win.bundleId);
    group.windows.push(win);
    group.isRunning = true;
  }
  for (const group of groups) {
    group.isActive = items && items.activeBundleId === group.app.bundleId;
  }
  return groups;
}

function icon(app) {
  const image = element('img', 'taskbar-app-icon');
  image.alt = '';
  image.draggable = false;
  if (app.icon) image.src = `data:image/png;base64,${app.icon}`;
  return image;
}

function activateApp(app) {
  const payload = { bundleId: app.bundleId };
  if (app.path) payload.path = app.path;
  call('app.activate', payload).catch(warn(`${app.name} did not open`));
}

function appButton(group) {
  const button = element('button', 'taskbar-app');
  button.type = 'button';
  button.title = group.app.name;
  button.setAttribute('aria-label', group.isRunning ? `${group.app.name}, running` : group.app.name);
  button.dataset.bundleId = group.app.bundleId;
  // The window previews open for the windows a button stands for.
  button.dataset.windowIds = group.windows.map((win) => win.id).join(',');
  button.classList.toggle('is-running', group.isRunning);
  button.classList.toggle('is-active', group.isActive);
  button.append(icon(group.app), element('span', 'taskbar-app-dot'));
  const only = group.windows.length === 1 ? group.windows[0] : null;
  button.addEventListener('click', () => {
    if (button.dataset.dragged === 'yes') return;
    if (only) call('window.taskbarClick', { windowId: only.id }).catch(warn('the window did not respond'));
    else activateApp(group.app);
  });
  return button;
}

function windowButton(group, win) {
  const button = element('button', 'taskbar-app taskbar-window is-running');
  button.type = 'button';
  button.title = win.title;
  button.setAttribute('aria-label', `${group.app.name || win.name}: ${win.title}`);
  button.dataset.bundleId = group.app.bundleId;
  button.dataset.windowId = String(win.id);
  button.dataset.windowIds = String(win.id);
  button.classList.toggle('is-active', win.isActive === true);
  button.classList.toggle('is-minimized', win.isMinimized === true);
  // The application's icon is republished as soon as it is rendered; a window's only with the
  // window list's next change.
  button.append(icon(group.app.icon ? group.app : win), element('span', 'taskbar-window-title', win.title),
    element('span', 'taskbar-app-dot'));
  button.addEventListener('click', () => {
    if (button.dataset.dragged === 'yes') return;
    call('window.taskbarClick', { windowId: win.id }).catch(warn('the window did not respond'));
  });
  return button;
}

// A press on a pinned button that is released over another pinned button moves the pin there.
function makeDraggable(button, group, strip) {
  button.dataset.pinIndex = String(group.pinIndex);
  button.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    const startX = event.clientX;
    delete button.dataset.dragged;
    const release = (up) => {
      window.removeEventListener('pointerup', release, true);
      if (Math.abs(up.clientX - startX) < 6) return;
      const over = document.elementFromPoint(up.clientX, up.clientY);
      const target = over && over.closest('[data-pin-index]');
      if (!target || !strip.contains(target) || target.dataset.bundleId === group.app.bundleId) return;
      button.dataset.dragged = 'yes';
      setTimeout(() => delete button.dataset.dragged, 0);
      call('taskbar.reorder', { bundleId: group.app.bundleId, targetIndex: Number(target.dataset.pinIndex) })
        .catch(warn('the pin did not move'));
    };
    window.addEventListener('pointerup', release, true);
  });
}

function buttonsOf(group, combined, strip) {
  const perWindow = !combined && group.windows.length > 0;
  const buttons = perWindow ? group.windows.map((win) => windowButton(group, win)) : [appButton(group)];
  if (group.pinIndex >= 0) buttons.forEach((button) => makeDraggable(button, group, strip));
  return buttons;
}

// The strip of application buttons; `applySettings` takes each settings snapshot.
export function createTaskbarApps() {
  const strip = element('div', 'taskbar-apps');
  strip.dataset.state = 'loading';
  let items = null;
  let settings = null;
  let combined = false;
  const render = () => {
    if (!items) return;
    const draw = (isCombined) => {
      combined = isCombined;
      strip.replaceChildren(...buttonGroups(items).flatMap((group) => buttonsOf(group, isCombined, strip)));
      strip.dataset.combined = String(isCombined);
    };
    draw(combinesButtons(settings, false));
    // Combining when crowded: the window buttons are laid out first and combined only if they do not fit.
    if (!combined && strip.scrollWidth > strip.clientWidth && combinesButtons(settings, true)) draw(true);
    strip.dataset.state = 'loaded';
  };
  const show = (payload) => {
    items = payload;
    render();
  };
  const stop = onEvent('taskbar.itemsChanged', show);
  call('taskbar.items').then(show).catch((error) => {
    strip.dataset.state = 'failed';
    warn('the taskbar items are unknown')(error);
  });
  return {
    node: strip,
    applySettings(snapshot) {
      const mode = (taskbar) => JSON.stringify([taskbar && taskbar.combineMode, taskbar && taskbar.combineButtons]);
      const changed = mode(settings && settings.taskbar) !== mode(snapshot && snapshot.taskbar);
      settings = snapshot;
      if (changed) render();
    },
    dispose: stop,
  };
}
