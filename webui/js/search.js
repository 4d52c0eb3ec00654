// The search flyout: results as you type, grouped by kind, and a tab for the AI chat.

import { aiChatTab } from './searchTabs.js';
import { element, mountFlyout } from './flyout.js';
import { attachSearch } from './searchResults.js';

export function renderSearch(root) {
  const input = element('input', 'flyout-search');
  input.type = 'search';
  input.placeholder = 'Type here to search';
  input.autofocus = true;
  const results = element('div', 'search-results');
  const searchPage = element('div', 'search-page');
  searchPage.append(input, results);
  const tabs = aiChatTab(searchPage, () => input.focus());
  mountFlyout(root, 'search', null, tabs.bar, searchPage, tabs.chatPage);
  const search = attachSearch(input, results);
  // With the field empty, the panel opens on the recommended and recent results.
  search.refresh();
  input.focus();
}
