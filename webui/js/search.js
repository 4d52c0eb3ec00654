// The search flyout: results as you type, grouped by kind, and a tab for the AI chat. Opening a
// result closes the flyout.

import { call } from './bridge.js';
import { searchTabs } from './searchTabs.js';
import { element, mountFlyout } from './flyout.js';
import { attachSearch, searchField } from './searchResults.js';

let stopSearch = null;

export function renderSearch(root) {
  const input = searchField('Search apps, settings, documents and the web');
  const results = element('div', 'search-results');
  const searchPage = element('div', 'search-page');
  searchPage.append(input, results);
  const tabs = searchTabs(searchPage, () => input.focus());
  mountFlyout(root, 'search', null, tabs.bar, searchPage, tabs.chatPage);
  if (stopSearch) stopSearch();
  const search = attachSearch(input, results, {
    onOpened: () => call('window.close', { window: 'search' }).catch(() => {}),
  });
  stopSearch = search.stop;
  // With the field empty, the panel opens on the recommended and recent results.
  search.refresh();
  input.focus();
}
