// The small popups that list what the native side reports: input languages, the
// tray's applications, one application's windows and the taskbar's overflow.

import { call, onEvent } from './bridge.js';
import { element, fillFromBridge, mountFlyout } from './flyout.js';
import { languageRows } from './language.js';
import { closeButton, showWindowPreviews } from './windowPreviews.js';

let stopFollowingSources = null;

function languageItem(source, select) {
  const item = element('button', 'flyout-row language-row');
  item.type = 'button';
  item.dataset.sourceId = source.id;
  item.classList.toggle('is-current', source.isCurrent);
  item.setAttribute('aria-pressed', String(source.isCurrent));
  const label = element('span', 'flyout-row-title', source.name);
  if (source.detail) label.append(element('span', 'language-detail', ` ${source.detail}`));
  item.append(element('span', 'language-short', source.shortName), label,
              element('span', 'language-mark', source.isCurrent ? '✓' : ''));
  item.addEventListener('click', () => select(source.id));
  return item;
}

// The input sources with the current one marked; a click selects one, and the list shows the
// payload the switch answers and every "language.sourcesChanged" after it.
export function renderLanguage(root) {
  const list = element('div', 'flyout-list');
  mountFlyout(root, 'language', 'Input language', list);
  const show = (payload) => {
    const rows = languageRows(payload);
    list.replaceChildren(...(rows.length ? rows.map((s) => languageItem(s, select))
      : [element('p', 'flyout-note', 'No input sources')]));
    list.dataset.state = rows.length ? 'loaded' : 'empty';
    list.dataset.current = (payload && payload.currentId) || '';
  };
  const select = (id) => call('language.select', { id }).then(show).catch((error) => {
    console.warn('the input source did not switch', error);
    refresh();
  });
  const refresh = () => call('language.sources').then(show).catch((error) => {
    list.replaceChildren(element('p', 'flyout-note', `No input sources (${error.message})`));
    list.dataset.state = 'unavailable';
  });
  if (stopFollowingSources) stopFollowingSources();
  stopFollowingSources = onEvent('language.sourcesChanged', show);
  list.replaceChildren(element('p', 'flyout-note', 'Loading…'));
  refresh();
}

// The tray popup lives with the taskbar's tray icons, which it shares its dragging with.
export { renderTrayPopup as renderTray } from './taskbarTray.js';

// The windows of one application, as the taskbar asked for them ("taskbar.appWindows.open"), each
// with its live picture and its title from the taskbar's window list.
export function renderTaskbarAppWindows(root) {
  const title = element('h1', 'panel-title', 'Windows');
  const list = element('div', 'flyout-list');
  mountFlyout(root, 'taskbarAppWindows', null, closeButton(), title, list);
  const show = (target) => {
    if (!target || !target.bundleId) return;
    title.textContent = target.bundleId;
    showWindowPreviews(list, target);
  };
  onEvent('taskbar.appWindowsTargetChanged', show);
  call('taskbar.appWindows.context').then(show).catch(() => {});
}

// The taskbar items that did not fit live with the taskbar's overflow measuring.
export { renderTaskbarOverflow } from './taskbarOverflow.js';
