// The AI chat tab of the search panel: a conversation above a composer. Without a key it asks for
// one ("ai.setKey"); prompts go out as "ai.chat" and each answer arrives later as "ai.response"
// under the request's id.
//
// The whole tab is drawn from one state by `renderChat`, and drawn again on every change.

import { call, onEvent, request } from './bridge.js';
import { element } from './flyout.js';
import { icon } from './icons.js';
import { errorState } from './listStates.js';

// What to tell the user when a request of the chat failed: what happened and what to do.
export function chatErrorText(error) {
  const code = error && error.code;
  const message = (error && error.message) || '';
  switch (code) {
    case 'missing_key': return 'No API key is stored. Give your key to start chatting.';
    case 'store_failed': return 'The key could not be stored. Check that it is complete and try again.';
    case 'invalid_payload': return message === 'Missing key' ? 'Paste your key first.' : 'Type a question first.';
    case 'clear_failed': return 'The key could not be removed. Try again.';
    case 'bridge_unavailable': return 'The chat is not ready yet. Close the panel and open it again.';
    case 'ai_failed': return `The AI service did not answer: ${message || 'no reason given'}. Try again in a moment, or check your key.`;
    default: return `${message || 'Something went wrong'}. Try again.`;
  }
}

function keyForm(state, actions) {
  const form = element('form', 'ai-key-form');
  const intro = element('div', 'ai-empty');
  intro.append(icon('sparkle', { size: 'xl', className: 'ai-empty-icon' }),
    element('p', 'ai-empty-title', 'Chat needs an API key'),
    element('p', 'ai-empty-hint', 'Paste the key of your AI service. It is kept in the system keychain.'));
  const field = element('input', 'text-field ai-key');
  field.type = 'password';
  field.placeholder = 'API key';
  field.autocomplete = 'off';
  field.setAttribute('aria-label', 'API key');
  field.dataset.autofocus = '';
  const save = element('button', 'button button-accent ai-set-key', 'Save key');
  save.type = 'submit';
  save.disabled = state.busy;
  const row = element('div', 'ai-key-row');
  row.append(field, save);
  form.append(intro, row);
  if (state.notice) form.append(element('p', 'ai-notice', state.notice));
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    actions.saveKey(field.value);
  });
  return form;
}

function messageNode(message) {
  const node = element('div', `ai-entry ai-${message.role}`);
  if (message.pending) node.classList.add('is-waiting');
  node.textContent = message.pending ? 'Thinking…' : message.text;
  return node;
}

function conversation(state, actions) {
  const header = element('div', 'ai-header');
  const forget = element('button', 'button button-subtle ai-clear-key');
  forget.type = 'button';
  forget.append(icon('key'), element('span', '', 'Forget key'));
  forget.addEventListener('click', actions.clearKey);
  header.append(element('span', 'ai-header-title', 'Chat'), forget);

  const log = element('div', 'ai-log');
  log.setAttribute('role', 'log');
  log.setAttribute('aria-live', 'polite');
  if (state.messages.length) {
    log.append(...state.messages.map(messageNode));
  } else {
    const empty = element('div', 'ai-empty');
    empty.append(icon('chat', { size: 'xl', className: 'ai-empty-icon' }),
      element('p', 'ai-empty-title', 'Ask anything'),
      element('p', 'ai-empty-hint', 'Enter sends, Shift+Enter starts a new line.'));
    log.append(empty);
  }

  const prompt = element('textarea', 'text-field ai-prompt');
  prompt.placeholder = 'Ask a question';
  prompt.rows = 2;
  prompt.value = state.draft;
  prompt.setAttribute('aria-label', 'Question');
  prompt.dataset.autofocus = '';
  const send = element('button', 'button button-accent ai-ask');
  send.type = 'button';
  send.setAttribute('aria-label', 'Send');
  send.title = 'Send';
  send.append(icon('send'));
  const composer = element('div', 'ai-composer');
  composer.append(prompt, send);
  prompt.addEventListener('input', () => { state.draft = prompt.value; });
  prompt.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      actions.send();
    }
  });
  send.addEventListener('click', actions.send);
  return [header, log, composer];
}

// The tab's content for a state: { phase: 'checking' | 'noKey' | 'ready' | 'unavailable', ... }.
export function renderChat(container, state, actions) {
  const focused = document.activeElement && container.contains(document.activeElement);
  let content;
  if (state.phase === 'checking') {
    content = [element('p', 'flyout-note ai-status', 'Checking for a key…')];
  } else if (state.phase === 'unavailable') {
    const failed = errorState(`The chat is not available (${state.notice}).`, 'Close the panel and open it again.');
    content = [failed];
  } else if (state.phase === 'noKey') {
    content = [keyForm(state, actions)];
  } else {
    content = conversation(state, actions);
  }
  container.replaceChildren(...content);
  container.dataset.phase = state.phase;
  container.dataset.hasKey = String(state.phase === 'ready');
  const log = container.querySelector('.ai-log');
  if (log) log.scrollTop = log.scrollHeight;
  if (focused || state.wantsFocus) {
    const target = container.querySelector('[data-autofocus]');
    if (target) target.focus();
  }
}

export function renderAIChat(container) {
  const state = { phase: 'checking', messages: [], draft: '', notice: '', busy: false, wantsFocus: true };
  const waiting = new Map(); // request id -> the message awaiting its answer

  const draw = () => renderChat(container, state, actions);
  const showStatus = (result, notice = '') => {
    state.phase = result && result.hasKey ? 'ready' : 'noKey';
    state.notice = notice;
    draw();
  };
  const actions = {
    async saveKey(key) {
      if (!key.trim()) {
        state.notice = chatErrorText({ code: 'invalid_payload', message: 'Missing key' });
        draw();
        return;
      }
      state.busy = true;
      draw();
      const response = await request('ai.setKey', { key });
      state.busy = false;
      showStatus(response.result, response.ok ? '' : chatErrorText(response.error));
    },
    async clearKey() {
      const response = await request('ai.clearKey');
      showStatus(response.result, response.ok ? '' : chatErrorText(response.error));
    },
    async send() {
      const text = state.draft.trim();
      if (!text) return;
      state.draft = '';
      state.messages.push({ role: 'question', text });
      const pending = { role: 'answer', text: '', pending: true };
      state.messages.push(pending);
      draw();
      const response = await request('ai.chat', { prompt: text });
      if (!response.ok) {
        Object.assign(pending, { role: 'error', text: chatErrorText(response.error), pending: false });
        if (response.error && response.error.code === 'missing_key') showStatus({ hasKey: false }, pending.text);
        else draw();
        return;
      }
      waiting.set(response.id, pending);
    },
  };

  container.addEventListener('chat:shown', () => {
    const target = container.querySelector('[data-autofocus]');
    if (target) target.focus();
  });
  draw();
  state.wantsFocus = false;
  call('ai.status').then((result) => showStatus(result)).catch((error) => {
    state.phase = 'unavailable';
    state.notice = error.message;
    draw();
  });

  return onEvent('ai.response', (payload) => {
    const message = payload && waiting.get(payload.requestId);
    if (!message) return;
    waiting.delete(payload.requestId);
    if (payload.ok) Object.assign(message, { text: payload.text, pending: false });
    else Object.assign(message, { role: 'error', text: chatErrorText(payload.error), pending: false });
    draw();
  });
}
