// The settings window's AI key: whether a key is stored ("ai.status"), a box to store a new one
// ("ai.setKey") and a button to remove it ("ai.clearKey"). The stored key never comes back to the
// page; the box is emptied as soon as the key is sent.

import { call } from './bridge.js';
import { element } from './flyout.js';

// What the section says for an answer: { hasKey } or an error.
export function aiKeyStatusText(result, error) {
  if (error) return `The key could not be checked: ${error.message}`;
  return result && result.hasKey === true ? 'A key is stored in the Keychain.' : 'No key is stored.';
}

export function aiKeySection() {
  const section = element('div', 'settings-ai');
  const status = element('p', 'settings-note settings-ai-status', 'Checking…');
  status.setAttribute('role', 'status');
  const form = element('form', 'settings-ai-form');
  const input = element('input', 'settings-input settings-ai-input');
  input.type = 'password';
  input.id = 'ai-key';
  input.autocomplete = 'off';
  input.spellcheck = false;
  input.placeholder = 'Paste an API key';
  input.setAttribute('aria-label', 'API key');
  const save = element('button', 'settings-button settings-button-accent', 'Save key');
  save.type = 'submit';
  const clear = element('button', 'settings-button settings-ai-clear', 'Remove key');
  clear.type = 'button';
  form.append(input, save, clear);
  const show = (result, error) => {
    status.textContent = aiKeyStatusText(result, error);
    section.dataset.hasKey = String(!!(result && result.hasKey));
    clear.disabled = !(result && result.hasKey);
  };
  // A refused request still answers whether a key is stored.
  const answer = (method, payload) => call(method, payload).then((result) => show(result))
    .catch((error) => {
      show(null, null);
      status.textContent = `${error.message}. Check the key and try again.`;
      call('ai.status').then((result) => { section.dataset.hasKey = String(!!(result && result.hasKey)); }).catch(() => {});
    });
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const key = input.value.trim();
    input.value = '';
    if (!key) {
      status.textContent = 'Paste a key first.';
      return;
    }
    answer('ai.setKey', { key });
  });
  clear.addEventListener('click', () => answer('ai.clearKey'));
  section.append(element('p', 'settings-help',
    'The assistant in the search panel answers with this key. It is kept in the Keychain and never shown again.'),
  form, status);
  call('ai.status').then((result) => show(result)).catch((error) => show(null, error));
  return section;
}
