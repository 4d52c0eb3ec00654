// The two tabs of the search flyout: "Search" and "Chat" (the AI chat, built when first shown).

import { element } from './flyout.js';
import { renderAIChat } from './aiChat.js';

export function aiChatTab(searchPage, onSearchShown) {
  const bar = element('div', 'search-tabs');
  const searchTab = element('button', 'search-tab is-current', 'Search');
  const chatTab = element('button', 'search-tab', 'Chat');
  searchTab.type = chatTab.type = 'button';
  bar.append(searchTab, chatTab);
  const chatPage = element('div', 'ai-chat');
  chatPage.hidden = true;
  let chatBuilt = false;

  const show = (isChat) => {
    searchPage.hidden = isChat;
    chatPage.hidden = !isChat;
    searchTab.classList.toggle('is-current', !isChat);
    chatTab.classList.toggle('is-current', isChat);
    if (isChat && !chatBuilt) {
      chatBuilt = true;
      renderAIChat(chatPage);
    }
    if (!isChat) onSearchShown();
  };
  searchTab.addEventListener('click', () => show(false));
  chatTab.addEventListener('click', () => show(true));
  return { bar, chatPage };
}
