// The small popups that list what the native side reports: input languages, the
// tray's applications, one application's windows and the taskbar's overflow.

import { call, onEvent } from './bridge.js';
import { element, mountFlyout } from './flyout.js';
import { icon } from './icons.js';
import { installGridKeys } from './gridKeys.js';
import { emptyState, errorState, showLoading } from './listStates.js';
import { languageRows } from './language.js';
import { closeButton, showWindowPreviews } from './windowPreviews.js';

let stopFollowingSources = null;

function languageItem(source, select) {
  const item = element('button', 'popup-row language-row');
  item.type = 'button';
  item.dataset.sourceId = source.id;
  item.classList.toggle('is-current', source.isCurrent);
  item.setAttribute('role', 'menuitemradio');
  item.setAttribute('aria-checked', String(source.isCurrent));
  const label = element('span', 'popup-row-title flyout-row-title', source.name);
  if (source.detail) label.append(element('span', 'language-detail', ` ${source.detail}`));
  const mark = element('span', 'language-mark');
  if (source.isCurrent) mark.append(icon('check', { size: 'md' }));
  item.append(element('span', 'language-short', source.shortName), label, mark);
  item.addEventListener('click', () => select(source.id));
  return item;
}

// The input sources with the current one marked; a click selects one, and the list shows the
// payload the switch answers and every "language.sourcesChanged" after it.
export function renderLanguage(root) {
  const list = element('div', 'popup-list flyout-list');
  list.setAttribute('role', 'menu');
  list.setAttribute('aria-label', 'Input language');
  const panel = mountFlyout(root, 'language', null, element('h1', 'popup-title', 'Keyboard layout'), list);
  installGridKeys(list, '.language-row');
  const show = (payload) => {
    const rows = languageRows(payload);
    const hadFocus = list.contains(document.activeElement) || document.activeElement === document.body;
    list.replaceChildren(...(rows.length ? rows.map((s) => languageItem(s, select))
      : [emptyState('No input sources', 'Add a keyboard layout in System Settings.')]));
    list.dataset.state = rows.length ? 'loaded' : 'empty';
    list.dataset.current = (payload && payload.currentId) || '';
    if (hadFocus) (list.querySelector('.is-current') || list.querySelector('button') || list).focus();
  };
  const select = (id) => call('language.select', { id }).then(show).catch((error) => {
    console.warn('the input source did not switch', error);
    refresh();
  });
  const refresh = () => call('language.sources').then(show).catch((error) => {
    list.replaceChildren(errorState(`Input sources could not be read (${error.message})`, 'Open the popup again.'));
    list.dataset.state = 'unavailable';
  });
  if (stopFollowingSources) stopFollowingSources();
  stopFollowingSources = onEvent('language.sourcesChanged', show);
  showLoading(list, { rows: 2 });
  refresh();
}

// The tray popup lives with the taskbar's tray icons, which it shares its dragging with.
export { renderTrayPopup as renderTray } from './taskbarTray.js';

// The windows of one application, as the taskbar asked for them ("taskbar.appWindows.open"), each
// with its live picture and its title from the taskbar's window list, under the application's name.
export function renderTaskbarAppWindows(root) {
  const title = element('h1', 'panel-title window-previews-title', '');
  const list = element('div', 'flyout-list window-previews-list');
  const panel = mountFlyout(root, 'taskbarAppWindows', null, title, closeButton(), list);
  panel.setAttribute('aria-labelledby', 'window-previews-title');
  title.id = 'window-previews-title';
  const show = (target) => {
    if (!target || !target.bundleId) return;
    showWindowPreviews(list, target, (name) => { title.textContent = name; });
  };
  onEvent('taskbar.appWindowsTargetChanged', show);
  call('taskbar.appWindows.context').then(show).catch(() => {});
}

// The taskbar items that did not fit live with the taskbar's overflow measuring.
export { renderTaskbarOverflow } from './taskbarOverflow.js';
