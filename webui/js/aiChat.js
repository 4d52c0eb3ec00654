// The AI chat tab of the search panel: the key is set or cleared, prompts are asked, and each
// answer arrives later as "ai.response" under the request's id.

import { call, onEvent, request } from './bridge.js';
import { element } from './flyout.js';

export function renderAIChat(container) {
  const status = element('p', 'flyout-note ai-status', 'Checking for a key…');
  const keyInput = element('input', 'flyout-search ai-key');
  keyInput.type = 'password';
  keyInput.placeholder = 'API key';
  keyInput.autocomplete = 'off';
  const setKey = element('button', 'ai-button ai-set-key', 'Save key');
  const clearKey = element('button', 'ai-button ai-clear-key', 'Clear key');
  const keyRow = element('div', 'ai-key-row');
  keyRow.append(keyInput, setKey, clearKey);
  const log = element('div', 'ai-log');
  const prompt = element('textarea', 'ai-prompt');
  prompt.placeholder = 'Ask anything';
  prompt.rows = 2;
  const ask = element('button', 'ai-button ai-ask', 'Ask');
  container.replaceChildren(status, keyRow, log, prompt, ask);

  const waiting = new Map(); // request id -> the log entry awaiting its answer

  const showStatus = (result) => {
    const hasKey = Boolean(result && result.hasKey);
    status.textContent = hasKey ? 'A key is stored.' : 'No key stored: save one to chat.';
    container.dataset.hasKey = String(hasKey);
  };

  call('ai.status').then(showStatus).catch((error) => { status.textContent = `AI chat is not available (${error.message})`; });

  setKey.addEventListener('click', async () => {
    const response = await request('ai.setKey', { key: keyInput.value });
    keyInput.value = '';
    showStatus(response.result);
    if (!response.ok) status.textContent = response.error.message;
  });
  clearKey.addEventListener('click', async () => {
    const response = await request('ai.clearKey');
    showStatus(response.result);
    if (!response.ok) status.textContent = response.error.message;
  });

  const entry = (className, text) => {
    const node = element('p', `ai-entry ${className}`, text);
    log.append(node);
    node.scrollIntoView({ block: 'nearest' });
    return node;
  };

  async function send() {
    const text = prompt.value.trim();
    if (!text) return;
    prompt.value = '';
    entry('ai-question', text);
    const response = await request('ai.chat', { prompt: text });
    if (!response.ok) {
      entry('ai-error', response.error.message);
      if (response.result) showStatus(response.result);
      return;
    }
    waiting.set(response.id, entry('ai-answer is-waiting', '…'));
  }

  ask.addEventListener('click', send);
  prompt.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      send();
    }
  });

  return onEvent('ai.response', (payload) => {
    const node = payload && waiting.get(payload.requestId);
    if (!node) return;
    waiting.delete(payload.requestId);
    node.classList.remove('is-waiting');
    if (payload.ok) {
      node.textContent = payload.text;
    } else {
      node.classList.add('ai-error');
      node.textContent = (payload.error && payload.error.message) || 'The AI service did not answer';
    }
  });
}
