// The settings window's taskbar section: the pinned applications in taskbar order, each with an
// "Unpin" button, and the buttons that pin an application chosen in a file dialog, put the Dock's
// applications back as the pins, or remove every pin.
//
// The list shows "taskbar.items" and then every "taskbar.itemsChanged", so it always matches the
// taskbar; each request's answer is shown at once too.

import { call, onEvent } from './bridge.js';
import { element } from './flyout.js';
import { emptyState, errorState, showLoading } from './listStates.js';

const NOTES = {
  cancelled: 'No application was chosen.',
  invalid_app: 'That is not an application.',
};

function button(label, className, onClick) {
  const node = element('button', `settings-button ${className}`, label);
  node.type = 'button';
  node.addEventListener('click', onClick);
  return node;
}

function pinRow(app, act) {
  const row = element('li', 'settings-pin');
  row.dataset.bundleId = app.bundleId;
  const icon = element('img', 'settings-pin-icon');
  icon.alt = '';
  if (app.icon) icon.src = `data:image/png;base64,${app.icon}`;
  row.append(icon, element('span', 'settings-pin-name', app.name || app.bundleId),
    button('Unpin', 'settings-unpin', () => act('taskbar.unpin', { bundleId: app.bundleId })));
  return row;
}

// Returns the section and a function that stops following the taskbar.
export function pinsSection() {
  const section = element('div', 'settings-part settings-taskbar');
  const list = element('ul', 'settings-pins');
  showLoading(list, { rows: 3 });
  const note = element('p', 'settings-note settings-pins-note', '');
  const show = (items) => {
    const pinned = (items && Array.isArray(items.pinned)) ? items.pinned : [];
    list.replaceChildren(...(pinned.length ? pinned.map((app) => pinRow(app, act))
      : [emptyState('Nothing is pinned', 'Add an app, or take the Dock’s apps as pins.')]));
    list.dataset.state = pinned.length ? 'loaded' : 'empty';
    list.dataset.pinned = pinned.map((app) => app.bundleId).join(',');
  };
  const act = (method, payload) => {
    note.textContent = '';
    note.dataset.error = '';
    return call(method, payload).then(show).catch((error) => {
      note.textContent = NOTES[error.code] || error.message;
      note.dataset.error = error.code || 'failed';
    });
  };
  const actions = element('div', 'settings-pin-actions');
  actions.append(
    button('Add app…', 'settings-pin-add', () => act('taskbar.pinPicker')),
    button('Reset pins from Dock', 'settings-pin-reset', () => act('taskbar.pins.resetFromDock')),
    button('Remove all pins', 'settings-pin-clear', () => act('taskbar.pins.clear')),
  );
  section.append(list, actions, note);
  const stop = onEvent('taskbar.itemsChanged', show);
  call('taskbar.items').then(show).catch((error) => {
    list.replaceChildren(errorState(`The pins could not be read (${error.message})`, 'Close the window and open it again.'));
    list.dataset.state = 'failed';
  });
  return { section, stop };
}
