// What every flyout page shares: its frame (a labelled dialog), the keyboard focus on its first
// control whenever it is shown, closing on Escape through "window.close", and plain buttons.

import { call } from './bridge.js';

export function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

const FOCUSABLE = 'input:not([disabled]):not([hidden]), textarea:not([disabled]), select:not([disabled]), '
  + 'button:not([disabled]), [href], [tabindex]:not([tabindex="-1"])';

// The control that takes the keyboard when the flyout shows: one marked data-autofocus, else the
// first control that can take it.
export function firstControl(panel) {
  const candidates = [...panel.querySelectorAll('[data-autofocus]'), ...panel.querySelectorAll(FOCUSABLE)];
  return candidates.find((node) => !node.closest('[hidden]') && !node.disabled) || null;
}

export function focusFirstControl(panel) {
  const target = firstControl(panel);
  if (target && document.activeElement !== target && !panel.contains(document.activeElement)) {
    target.focus({ preventScroll: true });
  }
  return target;
}

let stopListening = null;

function closeOnEscape(kind) {
  return (event) => {
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    event.preventDefault();
    call('window.close', { window: kind }).catch((error) => console.warn(`${kind} did not close`, error));
  };
}

// Shows a flyout of `kind` with a title and its body; Escape asks the native side to close it.
export function mountFlyout(root, kind, title, ...body) {
  const panel = element('section', `panel panel-flyout panel-${kind}`);
  panel.dataset.kind = kind;
  panel.setAttribute('role', 'dialog');
  if (title) {
    const heading = element('h1', 'panel-title', title);
    heading.id = `${kind}-title`;
    panel.setAttribute('aria-labelledby', heading.id);
    panel.append(heading);
  } else {
    panel.setAttribute('aria-label', labelOf(kind));
  }
  panel.append(...body);
  root.replaceChildren(panel);
  if (stopListening) stopListening();
  const onKey = closeOnEscape(kind);
  // The web view given the keyboard or shown: the first control takes it, unless one of the
  // panel's own has it already.
  const onFocus = () => focusFirstControl(panel);
  const onVisibility = () => {
    if (document.visibilityState === 'visible') focusFirstControl(panel);
  };
  document.addEventListener('keydown', onKey);
  window.addEventListener('focus', onFocus);
  document.addEventListener('visibilitychange', onVisibility);
  stopListening = () => {
    document.removeEventListener('keydown', onKey);
    window.removeEventListener('focus', onFocus);
    document.removeEventListener('visibilitychange', onVisibility);
  };
  // Once the body is in the page, its first control takes the keyboard.
  queueMicrotask(() => focusFirstControl(panel));
  return panel;
}

const LABELS = {
  start: 'Start', search: 'Search', calendar: 'Calendar', quickSettings: 'Quick settings',
  notifications: 'Notifications', tray: 'Hidden icons', language: 'Input language',
  taskbarOverflow: 'More applications', taskbarAppWindows: 'Application windows',
};

function labelOf(kind) {
  return LABELS[kind] || kind;
}

// A plain button of a state or a row: a label and what a click does.
export function actionButton(label, onClick, className = 'button') {
  const button = element('button', className, label);
  button.type = 'button';
  button.addEventListener('click', onClick);
  return button;
}
