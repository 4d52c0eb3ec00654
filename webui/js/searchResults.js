// Search results as the search panel and the start menu's search box show them: a "search.query"
// once the typing pauses, the answer grouped by kind, the late results merged in as they arrive,
// the arrow keys to move and Enter (or a click) to open through "search.open".
//
//   const search = attachSearch(input, resultsElement, { onActive: (isSearching) => ..., onOpened });
//   search.stop();   // ends the subscriptions
//
// With `searchesEmptyField: false` (the start menu) an empty field asks nothing and shows
// nothing: the caller shows its own list there.
//
// Late results ("search.appResults", "search.documentResults", "search.webResults") are taken
// only while their query is still the one in the field. The results are a listbox: the field keeps
// the keyboard and points at the selected row (aria-activedescendant).

import { call, onEvent } from './bridge.js';
import { createDebouncer } from './debounce.js';
import { element } from './flyout.js';
import { icon } from './icons.js';
import { emptyState, errorState, showLoading } from './listStates.js';
import { folderText, readableAddress, readablePath } from './pathText.js';

// Typing waits this long after the last key before it searches, so a word typed makes one query.
export const SEARCH_DEBOUNCE_MS = 250;

const GROUPS = [
  { key: 'apps', title: 'Apps' },
  { key: 'documents', title: 'Documents' },
  { key: 'settings', title: 'Settings' },
  { key: 'web', title: 'Web' },
];

const LATE_EVENTS = {
  'search.appResults': 'apps',
  'search.documentResults': 'documents',
  'search.webResults': 'web',
};

const KIND_ICONS = { app: 'app', document: 'document', finder: 'folder', web: 'globe', settings: 'settings' };

export function groupOf(item) {
  if (item.kind === 'app') return 'apps';
  if (item.kind === 'document') return 'documents';
  if (item.kind === 'web') return 'web';
  return 'settings';
}

// The second line of a result, in words: its kind and, for a file, the folder it is in; for a web
// result its address. Raw paths never show.
export function resultSubtitle(item) {
  const text = (value) => (typeof value === 'string' ? value : '');
  switch (item && item.kind) {
    case 'app': return 'App';
    case 'document': {
      const folder = folderText(text(item.path) || text(item.subtitle));
      return folder ? `Document · ${folder}` : 'Document';
    }
    case 'finder': {
      const where = readablePath(text(item.path));
      return where ? `Folder · ${where}` : 'Folder';
    }
    case 'web': return readableAddress(text(item.url)) || 'Search the web';
    case 'settings': return text(item.subtitle) || 'Settings';
    default: return text(item && item.subtitle);
  }
}

// The fields of a result that "search.open" reads, without the unknown (null) ones.
export function openPayload(item) {
  const payload = {};
  for (const key of ['kind', 'title', 'subtitle', 'bundleId', 'path', 'url', 'settingsTab', 'settingsAnchor', 'icon']) {
    if (typeof item[key] === 'string') payload[key] = item[key];
  }
  return payload;
}

// The reply's items by group key, in the order they came.
export function groupResults(items) {
  const groups = new Map();
  for (const item of items || []) {
    const key = groupOf(item);
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(item);
  }
  return groups;
}

// A group with late results merged in: web results replace the offer to search the web; the other
// groups add what they did not show yet.
export function mergeLateResults(present, late, key) {
  const kept = key === 'web' ? [] : present || [];
  const ids = new Set(kept.map((item) => item.id));
  return [...kept, ...(late || []).filter((item) => !ids.has(item.id))];
}

// The selected row after an arrow key among `count` rows; it stays at the ends.
export function moveSelection(selected, key, count) {
  if (count <= 0) return -1;
  if (key === 'ArrowDown') return Math.min(selected + 1, count - 1);
  if (key === 'ArrowUp') return Math.max(selected - 1, 0);
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  return selected;
}

let rowSequence = 0;

function resultIcon(item) {
  if (item.icon) {
    const image = element('img', 'search-result-icon');
    image.src = `data:image/png;base64,${item.icon}`;
    image.alt = '';
    return image;
  }
  const box = element('span', 'search-result-icon search-result-icon-glyph');
  box.append(icon(KIND_ICONS[item.kind] || 'search', { size: 'lg' }));
  return box;
}

function resultRow(item) {
  const row = element('div', 'search-result');
  row.id = `search-result-${(rowSequence += 1)}`;
  row.setAttribute('role', 'option');
  row.setAttribute('aria-selected', 'false');
  row.dataset.id = item.id;
  row.dataset.kind = item.kind;
  const text = element('span', 'search-result-text');
  text.append(element('span', 'search-result-title', item.title || item.id));
  const subtitle = resultSubtitle(item);
  if (subtitle) text.append(element('span', 'search-result-subtitle', subtitle));
  row.append(resultIcon(item), text);
  return row;
}

// The box a search is typed into: it takes the keyboard when its flyout shows.
export function searchField(placeholder, className = '') {
  const input = element('input', `flyout-search search-field ${className}`.trim());
  input.type = 'search';
  input.placeholder = placeholder;
  input.setAttribute('aria-label', 'Search');
  input.dataset.autofocus = '';
  return input;
}

export function attachSearch(input, results, {
  limit = 20, searchesEmptyField = true, onActive = () => {}, onOpened = () => {}, debounceMs = SEARCH_DEBOUNCE_MS,
} = {}) {
  let current = null; // { query, groups: Map(key -> items), recommended, history }
  let selected = 0;
  let sequence = 0;
  const debouncer = createDebouncer(debounceMs);

  results.setAttribute('role', 'listbox');
  results.setAttribute('aria-label', 'Search results');
  input.setAttribute('role', 'combobox');
  input.setAttribute('aria-autocomplete', 'list');
  input.setAttribute('aria-expanded', 'false');
  if (!results.id) results.id = `search-results-${(rowSequence += 1)}`;
  input.setAttribute('aria-controls', results.id);

  const rows = () => [...results.querySelectorAll('.search-result')];

  function select(index) {
    const all = rows();
    if (!all.length) {
      input.removeAttribute('aria-activedescendant');
      return;
    }
    selected = Math.max(0, Math.min(index, all.length - 1));
    all.forEach((row, i) => {
      row.classList.toggle('is-selected', i === selected);
      row.setAttribute('aria-selected', String(i === selected));
    });
    input.setAttribute('aria-activedescendant', all[selected].id);
    all[selected].scrollIntoView({ block: 'nearest' });
  }

  function section(title, items, byId) {
    const block = element('div', 'search-group');
    block.setAttribute('role', 'group');
    const heading = element('h2', 'flyout-heading search-group-title', title);
    heading.id = `search-group-${(rowSequence += 1)}`;
    block.setAttribute('aria-labelledby', heading.id);
    block.append(heading);
    for (const item of items) {
      byId.set(item.id, item);
      block.append(resultRow(item));
    }
    return block;
  }

  function render() {
    const byId = new Map();
    const blocks = [];
    if (!current.query && (current.recommended.length || current.history.length)) {
      if (current.recommended.length) blocks.push(section('Recommended', current.recommended, byId));
      if (current.history.length) blocks.push(section('Recent', current.history, byId));
    } else {
      for (const group of GROUPS) {
        const items = current.groups.get(group.key) || [];
        if (items.length) blocks.push(section(group.title, items, byId));
      }
    }
    const empty = current.query
      ? emptyState(`No results for “${current.query}”`, 'Check the spelling or try other words.', 'search')
      : emptyState('Nothing here yet', 'Type to search apps, documents, settings and the web.', 'search');
    results.replaceChildren(...(blocks.length ? blocks : [empty]));
    results.dataset.state = blocks.length ? 'loaded' : 'empty';
    results.dataset.query = current.query;
    input.setAttribute('aria-expanded', String(blocks.length > 0));
    for (const row of rows()) {
      row.addEventListener('click', () => open(byId.get(row.dataset.id), row));
      row.addEventListener('pointermove', () => select(rows().indexOf(row)));
    }
    select(Math.min(selected, Math.max(rows().length - 1, 0)));
  }

  async function open(item, row) {
    if (!item) return;
    try {
      const result = await call('search.open', openPayload(item));
      results.dataset.opened = item.id;
      onOpened(item, result);
    } catch (error) {
      if (row) row.classList.add('is-failed');
      results.dataset.openError = error.code || 'failed';
    }
  }

  function showFailure(error) {
    const failed = errorState(`Search is not available (${error.message}).`, 'Close the panel and open it again.');
    results.replaceChildren(failed);
    results.dataset.state = 'unavailable';
  }

  async function search() {
    debouncer.cancel();
    const query = input.value.trim();
    const asked = ++sequence;
    onActive(query.length > 0);
    if (!query && !searchesEmptyField) {
      // Answers and late results still on their way are for a text that is gone.
      current = null;
      results.replaceChildren();
      results.dataset.state = 'idle';
      results.dataset.query = '';
      return;
    }
    if (!current || results.dataset.state !== 'loaded') showLoading(results);
    else results.dataset.state = 'loading';
    let answer;
    try {
      answer = await call('search.query', { query, limit });
    } catch (error) {
      if (asked === sequence) showFailure(error);
      return;
    }
    if (asked !== sequence) return;
    current = { query, groups: groupResults(answer.items), recommended: answer.recommended || [], history: answer.history || [] };
    selected = 0;
    render();
  }

  function mergeLate(key, payload) {
    if (!current || !payload || payload.query !== current.query) return;
    current.groups.set(key, mergeLateResults(current.groups.get(key), payload.items, key));
    render();
  }

  const stops = Object.entries(LATE_EVENTS).map(([type, key]) => onEvent(type, (payload) => mergeLate(key, payload)));
  // Once the application index has been built, the same text finds more.
  stops.push(onEvent('start.appsIndexChanged', () => search()));

  input.addEventListener('input', () => {
    // Emptying the field shows the list at once; a text waits for the typing to pause.
    if (!input.value.trim()) search();
    else debouncer.schedule(search);
    onActive(input.value.trim().length > 0);
  });
  input.addEventListener('keydown', (event) => {
    if (['ArrowDown', 'ArrowUp'].includes(event.key)) {
      if (!rows().length) return;
      event.preventDefault();
      select(moveSelection(selected, event.key, rows().length));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      // Enter before the pause searches at once and opens the first result of that text.
      if (debouncer.isPending || (current && current.query !== input.value.trim())) {
        search().then(() => { const row = rows()[selected]; if (row) row.click(); });
        return;
      }
      const row = rows()[selected];
      if (row) row.click();
    }
  });

  return {
    refresh: search,
    hasRows: () => rows().length > 0,
    stop: () => {
      debouncer.cancel();
      stops.forEach((stop) => stop());
    },
  };
}
