// The start menu: the installed applications, once the native side lists them.

import { element, fillFromBridge, mountFlyout } from './flyout.js';
import { attachStartSearch } from './startSearch.js';

function appTile(app) {
  const tile = element('button', 'start-app');
  tile.type = 'button';
  if (app.icon) {
    const icon = element('img', 'start-app-icon');
    icon.src = `data:image/png;base64,${app.icon}`;
    icon.alt = '';
    tile.append(icon);
  } else {
    tile.append(element('span', 'start-app-icon start-app-icon-blank', (app.name || '?').slice(0, 1)));
  }
  tile.append(element('span', 'start-app-name', app.name || app.bundleId || '?'));
  return tile;
}

export function renderStart(root) {
  const search = element('input', 'flyout-search');
  search.type = 'search';
  search.placeholder = 'Search for apps, settings and documents';
  const apps = element('div', 'start-apps');
  mountFlyout(root, 'start', null, search, element('h2', 'flyout-heading', 'All apps'), apps);
  attachStartSearch(search, apps.previousElementSibling, apps);
  fillFromBridge(apps, 'start.apps', (result) => ((result && result.apps) || []).map(appTile),
    'Applications appear here once they are indexed');
}
