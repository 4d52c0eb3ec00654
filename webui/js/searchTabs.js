// The two tabs of the search flyout: "Search" and "Chat" (the AI chat, built when first shown).
// They follow the WAI-ARIA tabs pattern: Left and Right move between them.

import { element } from './flyout.js';
import { icon } from './icons.js';
import { renderAIChat } from './aiChat.js';

function tab(label, iconName, panel) {
  const button = element('button', 'search-tab');
  button.type = 'button';
  button.id = `search-tab-${iconName}`;
  button.setAttribute('role', 'tab');
  button.setAttribute('aria-controls', panel.id);
  button.append(icon(iconName), element('span', 'search-tab-label', label));
  panel.setAttribute('role', 'tabpanel');
  panel.setAttribute('aria-labelledby', button.id);
  return button;
}

export function searchTabs(searchPage, onSearchShown) {
  const bar = element('div', 'search-tabs');
  bar.setAttribute('role', 'tablist');
  bar.setAttribute('aria-label', 'Search or chat');
  const chatPage = element('div', 'ai-chat');
  searchPage.id = 'search-page';
  chatPage.id = 'chat-page';
  const searchTab = tab('Search', 'search', searchPage);
  const chatTab = tab('Chat', 'sparkle', chatPage);
  bar.append(searchTab, chatTab);
  let chatBuilt = false;

  const show = (isChat) => {
    searchPage.hidden = isChat;
    chatPage.hidden = !isChat;
    for (const [button, isCurrent] of [[searchTab, !isChat], [chatTab, isChat]]) {
      button.classList.toggle('is-current', isCurrent);
      button.setAttribute('aria-selected', String(isCurrent));
      button.tabIndex = isCurrent ? 0 : -1;
    }
    if (isChat && !chatBuilt) {
      chatBuilt = true;
      renderAIChat(chatPage);
    }
    if (isChat) chatPage.dispatchEvent(new Event('chat:shown'));
    else onSearchShown();
  };
  searchTab.addEventListener('click', () => show(false));
  chatTab.addEventListener('click', () => show(true));
  bar.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    event.preventDefault();
    const toChat = event.key === 'ArrowRight';
    show(toChat);
    (toChat ? chatTab : searchTab).focus();
  });
  show(false);
  return { bar, chatPage };
}
