// The start menu: a search box that has the keyboard as soon as the menu shows, the pinned
// applications, the recommended and recent items, and all installed applications a page at a time
// ("start.apps"). Typing searches as the search panel does ("search.query", from this panel's own
// web view) and shows the grouped results in place of the lists until the box is emptied again.
// Opening an application or a result closes the menu; each application has a button that pins it
// to the taskbar ("taskbar.pin").
//
// The settings "start.showRecommended" and "start.showRecent" choose the recommended section's
// two parts; with both off it is left out.

import { call, onEvent } from './bridge.js';
import { actionButton, element, focusFirstControl, mountFlyout } from './flyout.js';
import { installGridKeys } from './gridKeys.js';
import { icon } from './icons.js';
import { emptyState, errorState, showLoading } from './listStates.js';
import { readablePath } from './pathText.js';
import { attachSearch, resultSubtitle, searchField } from './searchResults.js';

export const PAGE_SIZE = 24;
export const GRID_COLUMNS = 6;
const PINNED_COUNT = 18;

let stops = [];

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

// Which parts of the recommended section the start settings ask for.
export function recommendedParts(snapshot) {
  const start = (snapshot && snapshot.start) || {};
  return { recommended: start.showRecommended !== false, recent: start.showRecent !== false };
}

// An application's tooltip: its name and where it is, readable.
export function appTooltip(app) {
  const where = readablePath(app.path);
  const name = app.name || app.bundleId || '';
  return where ? `${name}\n${where}` : name;
}

function appIcon(app, className = 'start-app-icon') {
  if (app.icon) {
    const image = element('img', className);
    image.src = `data:image/png;base64,${app.icon}`;
    image.alt = '';
    image.draggable = false;
    return image;
  }
  const blank = element('span', `${className} start-app-icon-blank`);
  blank.append(icon('app', { size: 'xl' }));
  return blank;
}

function closeStart() {
  return call('window.close', { window: 'start' }).catch(() => {});
}

function launch(app, status) {
  const payload = { bundleId: app.bundleId };
  if (app.path) payload.path = app.path;
  call('app.activate', payload)
    .then(closeStart)
    .catch((error) => { status.textContent = `${app.name} could not be opened (${error.message})`; });
}

// One application: a button that opens it, and a smaller one that pins it to the taskbar.
function appTile(app, { status, onPin }) {
  const tile = element('div', 'start-app');
  tile.setAttribute('role', 'gridcell');
  tile.dataset.bundleId = app.bundleId || '';
  tile.dataset.path = app.path || '';
  const name = app.name || app.bundleId || '?';
  const open = element('button', 'start-app-open');
  open.type = 'button';
  open.title = appTooltip(app);
  open.setAttribute('aria-label', name);
  open.append(appIcon(app), element('span', 'start-app-name', name));
  open.addEventListener('click', () => launch(app, status));
  tile.append(open);
  if (onPin) {
    const pin = element('button', 'start-app-pin');
    pin.type = 'button';
    pin.tabIndex = -1;
    pin.title = `Pin ${name} to the taskbar`;
    pin.setAttribute('aria-label', `Pin ${name} to the taskbar`);
    pin.append(icon('pin', { size: 'sm' }));
    pin.addEventListener('click', () => onPin(app));
    tile.append(pin);
  }
  return tile;
}

function recommendedRow(item, search) {
  const row = element('button', 'start-recommended-item');
  row.type = 'button';
  row.dataset.id = item.id;
  const image = item.icon ? appIcon(item, 'start-recommended-icon') : element('span', 'start-recommended-icon');
  if (!item.icon) image.append(icon(item.kind === 'web' ? 'globe' : item.kind === 'settings' ? 'settings' : 'document', { size: 'lg' }));
  const text = element('span', 'start-recommended-text');
  text.append(element('span', 'start-recommended-title', item.title || item.id),
    element('span', 'start-recommended-subtitle', resultSubtitle(item)));
  row.append(image, text);
  row.addEventListener('click', () => search(item));
  return row;
}

function sectionHeader(title, button) {
  const header = element('div', 'start-section-header');
  const heading = element('h2', 'start-section-title', title);
  header.append(heading);
  if (button) header.append(button);
  return header;
}

function linkButton(label, iconName, iconAfter, onClick) {
  const button = actionButton('', onClick, 'button start-link');
  const parts = [element('span', '', label), icon(iconName, { size: 'sm' })];
  button.append(...(iconAfter ? parts : parts.reverse()));
  return button;
}

function gridOf(className, label) {
  const grid = element('div', className);
  grid.setAttribute('role', 'grid');
  grid.setAttribute('aria-label', label);
  return grid;
}

// Rows of tiles for a grid: the ARIA grid wants them in rows.
function tileRows(tiles) {
  return tiles.map((tile) => {
    tile.setAttribute('role', 'gridcell');
    return tile;
  });
}

export function renderStart(root) {
  for (const stop of stops) stop();
  stops = [];

  const search = searchField('Search for apps, settings and documents', 'start-search');
  const status = element('p', 'start-status');
  status.setAttribute('role', 'status');

  // Home: pinned applications and the recommended section.
  const pinnedGrid = gridOf('start-pinned', 'Pinned');
  const allButton = linkButton('All apps', 'chevronRight', true, () => showView('all'));
  const recommendedList = element('div', 'start-recommended');
  const recommendedBox = element('section', 'start-section start-recommended-section');
  recommendedBox.append(sectionHeader('Recommended'), recommendedList);
  const home = element('div', 'start-view start-home');
  const pinnedBox = element('section', 'start-section');
  pinnedBox.append(sectionHeader('Pinned', allButton), pinnedGrid);
  home.append(pinnedBox, recommendedBox);

  // All applications, a page at a time.
  const apps = gridOf('start-apps', 'All apps');
  const previous = actionButton('', () => { state.offset = pageOffset(state.offset, -1, state.total); load(); },
    'button button-subtle start-page-previous');
  previous.append(icon('chevronLeft'), element('span', '', 'Previous'));
  const next = actionButton('', () => { state.offset = pageOffset(state.offset, 1, state.total); load(); },
    'button button-subtle start-page-next');
  next.append(element('span', '', 'Next'), icon('chevronRight'));
  const label = element('span', 'start-page-label');
  const pager = element('div', 'start-pager');
  pager.append(previous, label, next);
  const backButton = linkButton('Back', 'chevronLeft', false, () => showView('home'));
  const all = element('div', 'start-view start-all');
  all.append(sectionHeader('All apps', backButton), apps, pager);

  const results = element('div', 'search-results start-results');
  results.hidden = true;

  const footer = element('div', 'start-footer');
  const user = element('span', 'start-user');
  user.append(icon('person', { size: 'lg', className: 'start-user-icon' }), element('span', 'start-user-name', ''));
  const lock = actionButton('', () => call('system.lockScreen').then(closeStart).catch(() => {}), 'button button-subtle start-lock');
  lock.setAttribute('aria-label', 'Lock');
  lock.title = 'Lock';
  lock.append(icon('lock'));
  const sleep = actionButton('', () => call('system.sleep').then(closeStart).catch(() => {}), 'button button-subtle start-sleep');
  sleep.setAttribute('aria-label', 'Sleep');
  sleep.title = 'Sleep';
  sleep.append(icon('power'));
  const power = element('div', 'start-power');
  power.append(lock, sleep);
  footer.append(user, power);

  const body = element('div', 'start-body');
  body.append(home, all, results, status);
  const panel = mountFlyout(root, 'start', null, search, body, footer);

  const state = { offset: 0, total: 0, sequence: 0, view: 'home', parts: recommendedParts(null) };
  const tileOptions = { status, onPin: (app) => pin(app) };

  function showView(view) {
    state.view = view;
    home.hidden = view !== 'home';
    all.hidden = view !== 'all';
    panel.dataset.view = view;
    const grid = view === 'all' ? appsKeys : pinnedKeys;
    if (document.activeElement && document.activeElement !== search) grid.focusFirst();
  }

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
    const empty = result && result.isIndexing
      ? emptyState('Looking for installed applications…', 'They appear here in a moment.', 'search')
      : emptyState('No applications found', 'Applications installed on this Mac show here.', 'app');
    apps.replaceChildren(...(list.length ? tileRows(list.map((app) => appTile(app, tileOptions))) : [empty]));
    apps.dataset.state = list.length ? 'loaded' : (result && result.isIndexing ? 'indexing' : 'empty');
    apps.dataset.total = String(state.total);
    label.textContent = pageLabel(state.offset, list.length, state.total);
    previous.disabled = state.offset === 0;
    next.disabled = state.offset + list.length >= state.total;
  };

  // Only the answer to the latest request is shown, so a slow answer never replaces the page the
  // user is looking at.
  const load = () => {
    state.sequence += 1;
    const mine = state.sequence;
    if (apps.dataset.state !== 'loaded') showLoading(apps, { rows: 4 });
    return call('start.apps', { offset: state.offset, limit: PAGE_SIZE })
      .then((result) => { if (mine === state.sequence) show(result); })
      .catch((error) => {
        if (mine !== state.sequence) return;
        const failed = errorState(`Applications are not available (${error.message}).`, 'Try again in a moment.');
        failed.append(actionButton('Try again', load));
        apps.replaceChildren(failed);
        apps.dataset.state = 'unavailable';
      });
  };

  const showPinned = (items) => {
    const pinned = ((items && items.pinned) || []).slice(0, PINNED_COUNT);
    pinnedGrid.replaceChildren(...(pinned.length
      ? tileRows(pinned.map((app) => appTile(app, { status })))
      : [emptyState('Nothing pinned yet', 'Pin applications from All apps.', 'pin')]));
    pinnedGrid.dataset.state = pinned.length ? 'loaded' : 'empty';
  };
  const loadPinned = () => {
    if (pinnedGrid.dataset.state !== 'loaded') showLoading(pinnedGrid, { rows: 2 });
    call('taskbar.items').then(showPinned).catch((error) => {
      pinnedGrid.replaceChildren(errorState(`Pinned applications are not available (${error.message}).`, 'Try again in a moment.'));
      pinnedGrid.dataset.state = 'unavailable';
    });
  };

  const openItem = (item) => call('search.open', {
    kind: item.kind, title: item.title, ...Object.fromEntries(
      ['subtitle', 'bundleId', 'path', 'url', 'settingsTab', 'settingsAnchor'].filter((k) => typeof item[k] === 'string').map((k) => [k, item[k]]),
    ),
  }).then(closeStart).catch((error) => { status.textContent = `${item.title} could not be opened (${error.message})`; });

  const loadRecommended = () => {
    const { recommended, recent } = state.parts;
    recommendedBox.hidden = !recommended && !recent;
    if (recommendedBox.hidden) return;
    call('search.query', { query: '', limit: 6 }).then((answer) => {
      const items = [...(recommended ? answer.recommended || [] : []), ...(recent ? answer.history || [] : [])].slice(0, 6);
      recommendedList.replaceChildren(...(items.length ? items.map((item) => recommendedRow(item, openItem))
        : [emptyState('Nothing to recommend yet', 'Applications and files you open show here.', 'clock')]));
      recommendedList.dataset.state = items.length ? 'loaded' : 'empty';
    }).catch(() => {
      recommendedList.replaceChildren(errorState('Recommendations are not available.', 'Open the menu again later.'));
      recommendedList.dataset.state = 'unavailable';
    });
  };

  const applySettings = (snapshot) => {
    state.parts = recommendedParts(snapshot);
    panel.dataset.showRecommended = String(state.parts.recommended);
    panel.dataset.showRecent = String(state.parts.recent);
    loadRecommended();
  };

  // Typing leaves the lists for the results; emptying the box brings the lists back.
  const showResults = (isSearching) => {
    body.dataset.searching = String(isSearching);
    home.hidden = isSearching || state.view !== 'home';
    all.hidden = isSearching || state.view !== 'all';
    apps.hidden = isSearching;
    pinnedGrid.hidden = isSearching;
    results.hidden = !isSearching;
  };
  const searching = attachSearch(search, results, {
    searchesEmptyField: false, onActive: showResults, onOpened: closeStart,
  });
  stops.push(searching.stop);

  const pinnedKeys = installGridKeys(pinnedGrid, '.start-app-open', () => GRID_COLUMNS, () => search.focus());
  const appsKeys = installGridKeys(apps, '.start-app-open', () => GRID_COLUMNS, () => search.focus());
  // Tab goes from an application to its pin button, so that pinning needs no pointer either.
  apps.addEventListener('focusin', (event) => {
    const tile = event.target.closest('.start-app');
    for (const pinButton of apps.querySelectorAll('.start-app-pin')) {
      pinButton.tabIndex = tile && tile.contains(pinButton) ? 0 : -1;
    }
  });
  // Down from the box goes to the lists; a letter typed in a list goes to the box.
  search.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowDown' || !results.hidden) return;
    event.preventDefault();
    (state.view === 'all' ? appsKeys : pinnedKeys).focusFirst();
  });
  body.addEventListener('keydown', (event) => {
    if (event.key.length !== 1 || event.ctrlKey || event.metaKey || event.altKey || event.target === search) return;
    search.focus();
  });

  stops.push(onEvent('start.appsIndexChanged', () => load()));
  stops.push(onEvent('taskbar.itemsChanged', showPinned));
  stops.push(onEvent('settings.changed', applySettings));
  call('system.userProfile').then((profile) => {
    user.querySelector('.start-user-name').textContent = (profile && (profile.fullName || profile.userName)) || '';
  }).catch(() => {});
  call('settings.snapshot').then(applySettings).catch(() => applySettings(null));
  showView('home');
  loadPinned();
  load();
  focusFirstControl(panel);
}
