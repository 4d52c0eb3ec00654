// The start menu's search box: typing filters through the same "search.query" as the search
// panel, and the results take the place of the application list until the box is empty again.

import { element } from './flyout.js';
import { attachSearch } from './searchResults.js';

export function attachStartSearch(input, ...hiddenWhileSearching) {
  const results = element('div', 'search-results start-search-results');
  results.hidden = true;
  input.after(results);
  return attachSearch(input, results, {
    onActive: (isSearching) => {
      results.hidden = !isSearching;
      for (const node of hiddenWhileSearching) if (node) node.hidden = isSearching;
    },
  });
}
