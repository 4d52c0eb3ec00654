// The search flyout: a query field (results come later through the bridge).

import { element, mountFlyout } from './flyout.js';

export function renderSearch(root) {
  const input = element('input', 'flyout-search');
  input.type = 'search';
  input.placeholder = 'Type here to search';
  input.autofocus = true;
  const results = element('div', 'search-results');
  results.append(element('p', 'flyout-note', 'Results appear as you type.'));
  input.addEventListener('input', () => {
    const query = input.value.trim();
    results.replaceChildren(element('p', 'flyout-note', query ? `Searching for “${query}”…` : 'Results appear as you type.'));
  });
  mountFlyout(root, 'search', null, input, results);
  input.focus();
}
