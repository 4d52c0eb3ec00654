// The taskbar's centre overflow: the application and window buttons that do not fit in the strip
// move into the overflow popup, and a "…" button after the strip opens it.
//
// After every change of the strip's buttons and every resize of the page, the taskbar shows all
// buttons, hides those that end past the strip's edge and, when the list of hidden ones changed,
// reports it with "taskbar.centerOverflow.update"; the native side passes it on to the popup as
// "taskbar.centerOverflowChanged". The "…" button opens the popup above itself or closes it. An application button stands in the list as its bundle
// identifier, a window button as "window:" and its window number.

import { call, onEvent } from './bridge.js';
import { element, mountFlyout } from './flyout.js';
import { anchorOf } from './flyoutToggle.js';
import { icon } from './icons.js';
import { installGridKeys } from './gridKeys.js';
import { emptyState, showLoading } from './listStates.js';

export const WINDOW_PREFIX = 'window:';

function warn(what) {
  return (error) => console.warn(what, error);
}

export function overflowIdOf(button) {
  if (button.dataset.windowId) return `${WINDOW_PREFIX}${button.dataset.windowId}`;
  return button.dataset.bundleId || '';
}

// The buttons, in order, whose right edge lies past `limit` (offsets within the strip).
export function buttonsPast(buttons, limit) {
  return buttons.filter((button) => button.offsetLeft + button.offsetWidth > limit + 0.5);
}

export function attachCenterOverflow(strip) {
  const button = element('button', 'taskbar-button taskbar-overflow-button');
  button.type = 'button';
  button.title = 'More applications';
  button.setAttribute('aria-label', 'More applications');
  button.append(icon('more'));
  button.hidden = true;
  let reported = null;
  const measure = () => {
    const buttons = [...strip.querySelectorAll('.taskbar-app')];
    buttons.forEach((node) => node.classList.remove('is-overflowed'));
    button.hidden = false;
    const past = strip.scrollWidth > strip.clientWidth ? buttonsPast(buttons, strip.clientWidth) : [];
    past.forEach((node) => node.classList.add('is-overflowed'));
    button.hidden = past.length === 0;
    const ids = past.map(overflowIdOf);
    strip.dataset.overflowIds = ids.join(',');
    const text = JSON.stringify(ids);
    if (text === reported) return;
    reported = text;
    call('taskbar.centerOverflow.update', { ids })
      .then(() => { strip.dataset.overflowReported = ids.join(','); })
      .catch(warn('the overflow list was not taken'));
  };
  new MutationObserver(measure).observe(strip, { childList: true });
  window.addEventListener('resize', measure);
  // The popup closes by itself too (a click elsewhere), so the button asks whether it shows.
  button.addEventListener('click', () => {
    call('window.status', { window: 'taskbarOverflow' })
      .then((status) => {
        if (status.isVisible) return call('window.close', { window: 'taskbarOverflow' });
        return call('window.open', { window: 'taskbarOverflow' })
          .then(() => call('window.setAnchor', { window: 'taskbarOverflow', anchor: anchorOf(button) }));
      })
      .catch(warn('the overflow popup did not open'));
  });
  return button;
}

// ---- the popup ----

// What a row of the popup shows for an id: the window's title or the application's name, and its
// icon, from a "taskbar.items" answer; the id itself when the answer does not know it.
export function overflowEntry(id, items) {
  const windows = (items && Array.isArray(items.windows)) ? items.windows : [];
  if (id.startsWith(WINDOW_PREFIX)) {
    const number = Number(id.slice(WINDOW_PREFIX.length));
    const win = windows.find((w) => w && w.id === number);
    return win ? { name: win.title || win.name || id, detail: win.title ? win.name : '', icon: win.icon || null }
      : { name: id, detail: '', icon: null };
  }
  const apps = [...((items && items.pinned) || []), ...((items && items.running) || [])];
  const app = apps.find((a) => a && a.bundleId === id);
  return app ? { name: app.name || id, detail: '', icon: app.icon || null } : { name: id, detail: '', icon: null };
}

// A row does what the button it stands for would: a window's brings it forward, minimises the
// active one or restores a minimised one.
function open(id) {
  if (id.startsWith(WINDOW_PREFIX)) {
    return call('window.toggleMinimize', { windowId: Number(id.slice(WINDOW_PREFIX.length)) });
  }
  return call('app.activate', { bundleId: id });
}

function overflowRow(id, items) {
  const entry = overflowEntry(id, items);
  const row = element('button', 'popup-row overflow-row');
  row.type = 'button';
  row.dataset.id = id;
  if (entry.icon && /^[A-Za-z0-9+/=]+$/.test(entry.icon)) {
    const image = element('img', 'overflow-icon');
    image.alt = '';
    image.src = `data:image/png;base64,${entry.icon}`;
    row.append(image);
  } else {
    row.append(icon(id.startsWith(WINDOW_PREFIX) ? 'window' : 'app', { size: 'lg', className: 'overflow-icon' }));
  }
  const title = element('span', 'popup-row-title flyout-row-title', entry.name);
  row.append(title);
  if (entry.detail) row.title = `${entry.name} — ${entry.detail}`;
  row.addEventListener('click', () => open(id)
    .then(() => call('window.close', { window: 'taskbarOverflow' }))
    .catch(warn(`${id} did not open`)));
  return row;
}

// The popup lists the buttons that did not fit, by name, and reports the height its content needs.
export function renderTaskbarOverflow(root) {
  const list = element('div', 'popup-list flyout-list');
  list.setAttribute('aria-label', 'More applications');
  const panel = mountFlyout(root, 'taskbarOverflow', null, element('h1', 'popup-title', 'More applications'), list);
  installGridKeys(list, '.overflow-row');
  let shown = 0;
  const show = async (ids) => {
    const turn = ++shown;
    const items = ids.length ? await call('taskbar.items').catch(() => null) : null;
    if (turn !== shown) return;
    list.replaceChildren(...(ids.length ? ids.map((id) => overflowRow(id, items))
      : [emptyState('Everything fits', 'Every button has room on the taskbar.')]));
    list.dataset.ids = ids.join(',');
    list.dataset.state = ids.length ? 'loaded' : 'empty';
    if (!list.contains(document.activeElement)) (list.querySelector('button') || list).focus();
    // The list scrolls inside the panel, so the height it needs is its own full height plus the rest.
    const needed = panel.scrollHeight - list.clientHeight + list.scrollHeight;
    call('taskbar.overflow', { open: true, height: Math.ceil(needed) }).catch(() => {});
  };
  onEvent('taskbar.centerOverflowChanged', (payload) => show((payload && payload.ids) || []));
  showLoading(list, { rows: 2 });
  call('taskbar.centerOverflow.snapshot').then((result) => show((result && result.ids) || [])).catch(() => show([]));
}
