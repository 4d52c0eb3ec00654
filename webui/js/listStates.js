// What the lists of the panels share: the states they show besides their rows (loading, empty and
// failed).
//
//   const loading = showLoading(list);          // a skeleton, but only after SKELETON_DELAY_MS
//   call(...).then((rows) => list.replaceChildren(...rows.length ? rows : [emptyState('No events')]))
//     .catch((error) => list.replaceChildren(errorState('Events could not be read', 'Open the calendar again')));
//
// A quick answer replaces the list before the skeleton is due, so it never flashes: the timer
// only draws when the list still holds the placeholder it left.

import { element } from './flyout.js';
import { icon } from './icons.js';

export const SKELETON_DELAY_MS = 150;

function skeleton(rows) {
  const box = element('div', 'list-skeleton');
  box.setAttribute('aria-hidden', 'true');
  for (let i = 0; i < rows; i += 1) box.append(element('div', 'list-skeleton-row'));
  return box;
}

// Marks `list` as loading: empty at once, a skeleton of `rows` rows after the delay unless the list
// has changed by then. `schedule` is the timer (a test gives its own).
export function showLoading(list, { rows = 3, schedule = setTimeout } = {}) {
  const placeholder = element('div', 'list-loading');
  placeholder.setAttribute('role', 'status');
  placeholder.setAttribute('aria-label', 'Loading');
  list.replaceChildren(placeholder);
  list.dataset.state = 'loading';
  schedule(() => {
    if (placeholder.parentNode === list) placeholder.replaceChildren(skeleton(rows));
  }, SKELETON_DELAY_MS);
  return placeholder;
}

function stateBox(className, iconName, text, hint) {
  const box = element('div', `list-state ${className}`);
  if (iconName) box.append(icon(iconName, { size: 'xl', className: 'list-state-icon' }));
  box.append(element('p', 'list-state-text', text));
  if (hint) box.append(element('p', 'list-state-hint', hint));
  return box;
}

// What an empty list says: a line, and a second one when there is more to say.
export function emptyState(text, hint, iconName = null) {
  return stateBox('list-empty', iconName, text, hint);
}

// What a failed list says: what went wrong and what to do about it.
export function errorState(text, hint) {
  const box = stateBox('list-error', 'warning', text, hint);
  box.setAttribute('role', 'alert');
  return box;
}
