// The settings window's controls for the fields of the settings document: a switch, a choice shown
// in words, a text box, a number box, and the locale's pair (the system's, or a text of one's own).
//
// Every control edits through `update(path, value)` (which sends "settings.update") and shows what
// `show(snapshot)` gives it, so it always shows the native side's answer, never a guess. Each carries
// its field's anchor as its id, so a search result that names the anchor lands on it.

import { element } from './flyout.js';
import { CUSTOM_LOCALE_ANCHOR, choicesOf, valueAt, valueText } from './settingsFields.js';

// One labelled row: the label (tied to the control by `forId` when given), a line of help, the control.
export function settingsRow(labelText, control, { forId = null, help = null, path = null } = {}) {
  const node = element('div', 'settings-row');
  if (path) node.dataset.path = path;
  const text = element('div', 'settings-row-text');
  const label = element(forId ? 'label' : 'span', 'settings-label', labelText);
  if (forId) label.htmlFor = forId;
  text.append(label);
  if (help) text.append(element('span', 'settings-help', help));
  node.append(text, control);
  return node;
}

function row(fieldDef, control) {
  return settingsRow(fieldDef.label, control, { forId: fieldDef.anchor, help: fieldDef.help, path: fieldDef.path });
}

// A switch (role "switch"); `show(value)` shows a flag, or "Unavailable" for anything else.
export function makeSwitch(id, onToggle) {
  const button = element('button', 'settings-switch');
  button.type = 'button';
  button.id = id;
  button.setAttribute('role', 'switch');
  button.setAttribute('aria-checked', 'false');
  const state = element('span', 'settings-switch-text', 'Off');
  button.append(element('span', 'settings-switch-track'), state);
  button.addEventListener('click', () => onToggle(button.getAttribute('aria-checked') !== 'true'));
  const show = (value) => {
    button.disabled = typeof value !== 'boolean';
    button.setAttribute('aria-checked', String(value === true));
    state.textContent = typeof value === 'boolean' ? valueText('', value) : 'Unavailable';
  };
  return { button, show };
}

function switchControl(fieldDef, update) {
  const control = makeSwitch(fieldDef.anchor, (on) => update(fieldDef.path, on));
  return { node: row(fieldDef, control.button), show: control.show };
}

function choiceControl(fieldDef, update) {
  const select = element('select', 'settings-select');
  select.id = fieldDef.anchor;
  for (const { value, label } of choicesOf(fieldDef.path)) select.append(new Option(label, value));
  select.addEventListener('change', () => update(fieldDef.path, select.value));
  const show = (value) => {
    if (typeof value !== 'string') return;
    // A value this window has no words for still shows, worded from its name.
    if (![...select.options].some((option) => option.value === value)) {
      select.append(new Option(valueText(fieldDef.path, value), value));
    }
    select.value = value;
  };
  return { node: row(fieldDef, select), show };
}

function textControl(fieldDef, update) {
  const input = element('input', 'settings-input');
  input.type = 'text';
  input.id = fieldDef.anchor;
  input.spellcheck = false;
  input.addEventListener('change', () => update(fieldDef.path, input.value));
  const show = (value) => {
    if (typeof value === 'string' && document.activeElement !== input) input.value = value;
  };
  return { node: row(fieldDef, input), show };
}

function numberControl(fieldDef, update) {
  const box = element('span', 'settings-number');
  const input = element('input', 'settings-input settings-input-number');
  input.type = 'number';
  input.id = fieldDef.anchor;
  input.min = String(fieldDef.min);
  input.max = String(fieldDef.max);
  input.step = String(fieldDef.step);
  box.append(input, element('span', 'settings-unit', fieldDef.unit || ''));
  input.addEventListener('change', () => {
    const value = Number(input.value);
    if (input.value.trim() !== '' && Number.isFinite(value)) update(fieldDef.path, value);
    else update(null);
  });
  const show = (value) => {
    if (typeof value === 'number') input.value = String(value);
  };
  return { node: row(fieldDef, box), show };
}

// "system", or a locale of one's own typed in the box beside the switch.
function localeControl(fieldDef, update) {
  // Leaving the system's locale starts from the one typed, else the page's own language.
  const ownLocale = () => custom.value.trim() || navigator.language || 'en-GB';
  const system = switchControl(fieldDef, (path, useSystem) => update(path, useSystem ? 'system' : ownLocale()));
  const custom = element('input', 'settings-input');
  custom.type = 'text';
  custom.id = CUSTOM_LOCALE_ANCHOR;
  custom.placeholder = 'en-GB';
  custom.spellcheck = false;
  custom.addEventListener('change', () => update(fieldDef.path, custom.value));
  const customRow = row({ path: fieldDef.path, label: 'Custom locale', anchor: CUSTOM_LOCALE_ANCHOR,
    help: 'A language tag such as en-GB or de-DE' }, custom);
  const node = element('div', 'settings-row-pair');
  node.append(system.node, customRow);
  const show = (value) => {
    system.show(value === 'system');
    custom.disabled = value === 'system';
    if (typeof value === 'string' && value !== 'system' && document.activeElement !== custom) custom.value = value;
  };
  return { node, show };
}

const BUILDERS = {
  switch: switchControl, choice: choiceControl, text: textControl, number: numberControl, locale: localeControl,
};

// The control of one field; `show(snapshot)` shows the field's value in a settings snapshot.
export function fieldControl(fieldDef, update) {
  const control = BUILDERS[fieldDef.kind](fieldDef, update);
  return { node: control.node, show: (snapshot) => control.show(valueAt(snapshot, fieldDef.path)) };
}
