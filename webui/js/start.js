// The start menu: the installed applications, a page at a time ("start.apps"), each with a button
// that pins it to the taskbar ("taskbar.pin"). Typing in its search box searches as the search
// panel does ("search.query", from this panel's own web view) and shows the grouped results in
// place of the list until the box is emptied again.

import { call, onEvent } from './bridge.js';
import { element, mountFlyout } from './flyout.js';
import { attachSearch } from './searchResults.js';

export const PAGE_SIZE = 24;

let stopIndexEvents = null;
let stopSearch = null;

// "1–24 of 70", or nothing to say for an empty list.
export function pageLabel(offset, shown, total) {
  if (!total || !shown) return '';
  return `${offset + 1}–${offset + shown} of ${total}`;
}

// The offset of the page before or after, kept inside the list.
export function pageOffset(offset, step, total) {
  const next = offset + step * PAGE_SIZE;
  if (next < 0 || next >= total) return offset;
  return next;
}

function appIcon(app) {
  if (app.icon) {
    const icon = element('img', 'start-app-icon');
    icon.src = `data:image/png;base64,${app.icon}`;
    icon.alt = '';
    return icon;
  }
  return element('span', 'start-app-icon start-app-icon-blank', (app.name || '?').slice(0, 1));
}

function appTile(app, onPin) {
  const tile = element('div', 'start-app');
  tile.dataset.bundleId = app.bundleId || '';
  tile.title = app.path || '';
  const pin = element('button', 'start-app-pin', 'Pin');
  pin.type = 'button';
  pin.title = `Pin ${app.name || app.bundleId} to the taskbar`;
  pin.addEventListener('click', () => onPin(app));
  tile.append(appIcon(app), element('span', 'start-app-name', app.name || app.bundleId || '?'), pin);
  return tile;
}

export function renderStart(root) {
  const search = element('input', 'flyout-search');
  search.type = 'search';
  search.placeholder = 'Type here to search';
  const heading = element('h2', 'flyout-heading', 'All apps');
  const apps = element('div', 'start-apps');
  const results = element('div', 'search-results');
  results.hidden = true;
  const previous = element('button', 'start-page-previous', 'Previous');
  const next = element('button', 'start-page-next', 'Next');
  const label = element('span', 'start-page-label');
  const status = element('p', 'start-status');
  previous.type = 'button';
  next.type = 'button';
  const pager = element('div', 'start-pager');
  pager.append(previous, label, next);
  mountFlyout(root, 'start', null, search, heading, apps, pager, results, status);

  const state = { offset: 0, total: 0, sequence: 0 };

  const pin = (app) => {
    status.textContent = '';
    call('taskbar.pin', { bundleId: app.bundleId, path: app.path })
      .then(() => { status.textContent = `${app.name} is pinned to the taskbar`; })
      .catch((error) => {
        status.textContent = error.code === 'not_available'
          ? 'Pinning is not available in this version'
          : `${app.name} could not be pinned (${error.message})`;
      });
  };

  const show = (result) => {
    const list = (result && Array.isArray(result.apps)) ? result.apps : [];
    state.total = (result && typeof result.total === 'number') ? result.total : 0;
    const note = result && result.isIndexing ? 'Looking for installed applications…' : 'No applications found';
    apps.replaceChildren(...(list.length ? list.map((app) => appTile(app, pin)) : [element('p', 'flyout-note', note)]));
    apps.dataset.state = list.length ? 'loaded' : (result && result.isIndexing ? 'indexing' : 'empty');
    apps.dataset.total = String(state.total);
    label.textContent = pageLabel(state.offset, list.length, state.total);
    previous.disabled = state.offset === 0;
    next.disabled = state.offset + list.length >= state.total;
  };

  // Only the answer to the latest request is shown, so a slow answer to an older text never
  // replaces the list the user is looking at.
  const load = () => {
    state.sequence += 1;
    const mine = state.sequence;
    return call('start.apps', { offset: state.offset, limit: PAGE_SIZE })
      .then((result) => { if (mine === state.sequence) show(result); })
      .catch((error) => {
        if (mine !== state.sequence) return;
        apps.replaceChildren(element('p', 'flyout-note', `Applications are not available (${error.message})`));
        apps.dataset.state = 'unavailable';
      });
  };

  // A search starts the list over from its first page, which emptying the box then shows again.
  const showResults = (isSearching) => {
    if (isSearching && results.hidden && state.offset !== 0) {
      state.offset = 0;
      load();
    }
    for (const part of [heading, apps, pager]) part.hidden = isSearching;
    results.hidden = !isSearching;
  };
  if (stopSearch) stopSearch();
  stopSearch = attachSearch(search, results, { searchesEmptyField: false, onActive: showResults }).stop;
  previous.addEventListener('click', () => { state.offset = pageOffset(state.offset, -1, state.total); load(); });
  next.addEventListener('click', () => { state.offset = pageOffset(state.offset, 1, state.total); load(); });
  if (stopIndexEvents) stopIndexEvents();
  stopIndexEvents = onEvent('start.appsIndexChanged', () => { load(); });
  apps.replaceChildren(element('p', 'flyout-note', 'Loading…'));
  load();
}
