// Search results as the search panel and the start menu's search box show them: one
// "search.query" per change of the text, the answer grouped by kind, the late results merged in as
// they arrive, the arrow keys to move and Enter (or a click) to open through "search.open".
//
//   const search = attachSearch(input, resultsElement, { onActive: (isSearching) => ... });
//   search.stop();   // ends the subscriptions
//
// With `searchesEmptyField: false` (the start menu) an empty field asks nothing and shows
// nothing: the caller shows its own list there.
//
// Late results ("search.appResults", "search.documentResults", "search.webResults") are taken
// only while their query is still the one in the field.

import { call, onEvent } from './bridge.js';
import { element } from './flyout.js';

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

export function groupOf(item) {
  if (item.kind === 'app') return 'apps';
  if (item.kind === 'document') return 'documents';
  if (item.kind === 'web') return 'web';
  return 'settings';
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

function resultRow(item) {
  const row = element('button', 'search-result');
  row.type = 'button';
  row.dataset.id = item.id;
  row.dataset.kind = item.kind;
  if (item.icon) {
    const icon = element('img', 'search-result-icon');
    icon.src = `data:image/png;base64,${item.icon}`;
    icon.alt = '';
    row.append(icon);
  } else {
    row.append(element('span', 'search-result-icon search-result-icon-blank', (item.title || '?').slice(0, 1)));
  }
  const text = element('span', 'search-result-text');
  text.append(element('span', 'search-result-title', item.title || item.id));
  if (item.subtitle) text.append(element('span', 'search-result-subtitle', item.subtitle));
  row.append(text);
  return row;
}

export function attachSearch(input, results, {
  limit = 20, searchesEmptyField = true, onActive = () => {}, onOpened = () => {},
} = {}) {
  let current = null; // { query, groups: Map(key -> items), recommended, history }
  let selected = 0;
  let sequence = 0;

  const rows = () => [...results.querySelectorAll('.search-result')];

  function select(index) {
    const all = rows();
    if (!all.length) return;
    selected = (index + all.length) % all.length;
    all.forEach((row, i) => row.classList.toggle('is-selected', i === selected));
    all[selected].scrollIntoView({ block: 'nearest' });
  }

  function section(title, items, byId) {
    const block = element('section', 'search-group');
    block.append(element('h2', 'flyout-heading', title));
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
    results.replaceChildren(...(blocks.length ? blocks : [element('p', 'flyout-note', 'No results')]));
    results.dataset.state = blocks.length ? 'loaded' : 'empty';
    results.dataset.query = current.query;
    for (const row of rows()) {
      row.addEventListener('click', () => open(byId.get(row.dataset.id), row));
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

  async function search() {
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
    results.dataset.state = 'loading';
    let answer;
    try {
      answer = await call('search.query', { query, limit });
    } catch (error) {
      if (asked !== sequence) return;
      results.replaceChildren(element('p', 'flyout-note', `Search is not available (${error.message})`));
      results.dataset.state = 'unavailable';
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

  input.addEventListener('input', search);
  input.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      select(selected + (event.key === 'ArrowDown' ? 1 : -1));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      const row = rows()[selected];
      if (row) row.click();
    }
  });

  return {
    refresh: search,
    stop: () => stops.forEach((stop) => stop()),
  };
}
