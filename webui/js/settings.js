// The settings window: its own title bar, a sidebar of tabs, and each tab's groups of controls.
// Every field of the settings document has a control that edits it through "settings.update" and
// shows the snapshot the native side answers ("settings.snapshot", then "settings.changed").
// "settings.navigate" (a search result, the taskbar's menu) selects a tab and lands on a control.

import { call, onEvent } from './bridge.js';
import { element } from './flyout.js';
import { emptyState } from './listStates.js';
import { icon } from './icons.js';
import { aiKeySection } from './settingsAiKey.js';
import { fieldControl } from './settingsControls.js';
import { TABS, findSettings, navigationTarget } from './settingsFields.js';
import { aboutPart, accountPart, displayPart, permissionsPart, quickPart } from './settingsParts.js';
import { pinsSection } from './settingsPins.js';
import { createTitleBar, focusWhenNotKey } from './windowTitleBar.js';

let stops = [];

// Builds a group's named part; what it follows is stopped with the window's other subscriptions.
function partOf(name, about) {
  const parts = {
    quick: quickPart, display: displayPart, permissions: permissionsPart, account: accountPart,
    ai: () => ({ node: aiKeySection(), stop: () => {} }),
    pins: () => {
      const pins = pinsSection();
      return { node: pins.section, stop: pins.stop };
    },
    about: () => about,
  };
  const part = parts[name]();
  stops.push(part.stop);
  return part.node;
}

class SettingsWindow {
  constructor(root) {
    this.controls = [];
    this.last = null;
    this.about = aboutPart(null);
    this.panel = element('div', 'panel panel-settings');
    this.panel.dataset.kind = 'settings';
    this.nav = element('nav', 'settings-sidebar');
    this.nav.setAttribute('aria-label', 'Settings');
    this.content = element('main', 'settings-content');
    this.heading = element('h1', 'settings-page-title');
    this.heading.tabIndex = -1;
    this.content.append(this.heading);
    this.tabButtons = new Map();
    this.pages = new Map();
    this.nav.append(this.searchBox());
    this.results = element('div', 'settings-page settings-results');
    this.results.hidden = true;
    this.content.append(this.results);
    for (const tab of TABS) this.addTab(tab);
    this.nav.addEventListener('keydown', (event) => this.moveInSidebar(event));
    this.panel.append(this.nav, this.content);
    root.replaceChildren(createTitleBar('settings', 'Settings'), this.panel);
  }

  addTab(tab) {
    const button = element('button', 'settings-nav-item');
    button.type = 'button';
    button.dataset.tab = tab.id;
    button.append(icon(tab.icon, { size: 'md' }), element('span', 'settings-nav-label', tab.label));
    button.addEventListener('click', () => this.select(tab.id));
    this.nav.append(button);
    this.tabButtons.set(tab.id, button);
    const page = element('div', 'settings-page');
    page.dataset.tab = tab.id;
    page.hidden = true;
    for (const group of tab.groups) page.append(this.group(group));
    this.content.append(page);
    this.pages.set(tab.id, page);
  }

  group(group) {
    const section = element('section', 'settings-group');
    const title = element('h2', 'settings-group-title', group.title);
    section.append(title);
    if (group.anchor) section.id = group.anchor;
    if (group.part) {
      section.append(partOf(group.part, this.about));
      return section;
    }
    const card = element('div', 'settings-card');
    for (const fieldDef of group.fields) {
      const control = fieldControl(fieldDef, (path, value) => this.update(path, value));
      this.controls.push(control);
      card.append(control.node);
    }
    section.append(card);
    return section;
  }

  searchBox() {
    this.search = element('input', 'settings-input settings-search');
    this.search.type = 'search';
    this.search.placeholder = 'Find a setting';
    this.search.setAttribute('aria-label', 'Find a setting');
    this.search.addEventListener('input', () => this.find(this.search.value));
    this.search.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      const first = this.results.querySelector('button');
      if (first) first.click();
    });
    return this.search;
  }

  // Shows the controls a query finds, each a button that lands on it; a blank query shows the tab.
  find(query) {
    const hits = findSettings(query);
    if (!String(query || '').trim()) {
      this.results.hidden = true;
      this.select(this.panel.dataset.tab || 'taskbar');
      return;
    }
    const rows = hits.map((hit) => {
      const button = element('button', 'settings-row settings-result');
      button.type = 'button';
      button.dataset.anchor = hit.anchor;
      const text = element('span', 'settings-row-text');
      text.append(element('span', 'settings-label', hit.label), element('span', 'settings-help', hit.tabLabel));
      button.append(text);
      button.addEventListener('click', () => this.select(hit.tab, hit.anchor));
      return button;
    });
    this.results.replaceChildren(...(rows.length ? rows
      : [emptyState(`Nothing matches “${String(query).trim()}”`,
        'Try another word, such as “taskbar” or “clock”.')]));
    for (const page of this.pages.values()) page.hidden = true;
    this.results.hidden = false;
    this.heading.textContent = 'Search results';
  }

  select(tabId, anchor = null) {
    this.results.hidden = true;
    const target = navigationTarget({ tab: tabId, anchor });
    for (const [id, button] of this.tabButtons) {
      if (id === target.tab) button.setAttribute('aria-current', 'page');
      else button.removeAttribute('aria-current');
    }
    for (const [id, page] of this.pages) page.hidden = id !== target.tab;
    const tab = TABS.find((t) => t.id === target.tab);
    this.heading.textContent = tab.label;
    this.panel.dataset.tab = target.tab;
    this.panel.dataset.anchor = target.anchor || '';
    const control = target.anchor && document.getElementById(target.anchor);
    if (control) {
      control.scrollIntoView({ block: 'center' });
      const row = control.closest('.settings-row, .settings-group') || control;
      row.classList.remove('is-landed');
      // Restarts the highlight when the same control is landed on twice.
      void row.offsetWidth;
      row.classList.add('is-landed');
      const focusable = control.matches('button, input, select') ? control : control.querySelector('button, input, select');
      (focusable || this.heading).focus({ preventScroll: true });
    } else {
      this.content.scrollTop = 0;
    }
    return target;
  }

  moveInSidebar(event) {
    const buttons = [...this.tabButtons.values()];
    const index = buttons.indexOf(document.activeElement);
    if (index < 0) return;
    const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
    const next = event.key === 'Home' ? 0 : event.key === 'End' ? buttons.length - 1
      : step ? (index + step + buttons.length) % buttons.length : null;
    if (next === null) return;
    event.preventDefault();
    buttons[next].focus();
    this.select(buttons[next].dataset.tab);
  }

  update(path, value) {
    if (!path) {
      this.show(this.last);
      return Promise.resolve();
    }
    const row = this.content.querySelector(`.settings-row[data-path="${path}"]`);
    return call('settings.update', { path, value })
      .then((snapshot) => {
        this.note(row, '');
        this.show(snapshot);
      })
      .catch((error) => {
        this.note(row, error.message);
        this.show(this.last);
      });
  }

  // A line under the row that says why its change was refused.
  note(row, text) {
    if (!row) return;
    let line = row.querySelector('.settings-error');
    if (!text) {
      if (line) line.remove();
      return;
    }
    if (!line) {
      line = element('p', 'settings-error');
      line.setAttribute('role', 'alert');
      row.querySelector('.settings-row-text').append(line);
    }
    line.textContent = text;
  }

  show(snapshot) {
    if (!snapshot || typeof snapshot !== 'object') return;
    this.last = snapshot;
    for (const control of this.controls) control.show(snapshot);
    this.about.show(snapshot.about);
    this.panel.dataset.state = 'loaded';
  }
}

export function renderSettings(root) {
  for (const stop of stops) stop();
  stops = [];
  const window = new SettingsWindow(root);
  window.select('taskbar');
  window.panel.dataset.state = 'loading';
  call('settings.snapshot').then((snapshot) => window.show(snapshot)).catch((error) => {
    window.panel.dataset.state = 'failed';
    window.heading.textContent = `Settings could not be read (${error.message}). Close and open the window again.`;
  });
  stops.push(onEvent('settings.changed', (snapshot) => window.show(snapshot)));
  stops.push(onEvent('settings.navigate', (navigation) => {
    const query = navigation && typeof navigation.query === 'string' ? navigation.query.trim() : '';
    window.search.value = query;
    if (query && !navigation.tab) window.find(query);
    else window.select(navigation && navigation.tab, navigation && navigation.anchor);
  }));
  focusWhenNotKey('settings');
  return window;
}
