// What the settings window offers: its tabs in sidebar order, the settings document's fields each
// with the control that edits it and the words its values read as, and where a search result's tab
// and anchor lead. Nothing here touches the document.

// Every value of the settings document's choices, as a person reads it.
export const VALUE_WORDS = Object.freeze({
  'taskbar.alignment': { center: 'Centre', left: 'Left' },
  'taskbar.size': { small: 'Small', medium: 'Medium', large: 'Large' },
  'taskbar.theme': {
    win11: 'Windows 11', islandDock: 'Island dock', macosDock: 'macOS Dock', retro: 'Retro',
    productivityDock: 'Productivity dock',
  },
  'taskbar.windowScope': { perDisplay: 'Only windows on its own display', allDisplays: 'Windows of every display' },
  'taskbar.combineMode': {
    never: 'Never', overflow: 'When the taskbar is full', auto: 'Automatically', always: 'Always',
  },
  'calendar.timeFormat': { system: 'As the system sets it', h12: '12-hour (1:30 PM)', h24: '24-hour (13:30)' },
  'trackpad.middleClick.gesture': {
    twoFingerTap: 'Two-finger tap', threeFingerTap: 'Three-finger tap', fourFingerTap: 'Four-finger tap',
    fiveFingerTap: 'Five-finger tap', twoFingerPress: 'Two-finger press', threeFingerPress: 'Three-finger press',
    fourFingerPress: 'Four-finger press', fiveFingerPress: 'Five-finger press',
  },
});

// The words for a value at `path`: the choice's words, "On"/"Off" for a flag, the text as it is,
// or a word built from a raw name nobody listed ("sevenFingerTap" -> "Seven finger tap").
export function valueText(path, value) {
  const words = VALUE_WORDS[path];
  if (words && typeof value === 'string' && Object.hasOwn(words, value)) return words[value];
  if (typeof value === 'boolean') return value ? 'On' : 'Off';
  if (typeof value === 'number') return String(value);
  if (typeof value !== 'string') return '';
  if (words) {
    const spaced = value.replace(/([a-z0-9])([A-Z])/g, '$1 $2').toLowerCase();
    return spaced.charAt(0).toUpperCase() + spaced.slice(1);
  }
  return value;
}

// The choices of a field with words, in the settings document's order.
export function choicesOf(path) {
  return Object.entries(VALUE_WORDS[path] || {}).map(([value, label]) => ({ value, label }));
}

// A field: its dotted path, its label, the kind of control ("switch", "choice", "text", "number",
// "locale"), a line of help, and the anchor a search result names it by.
const field = (path, kind, label, anchor, extra = {}) => ({ path, kind, label, anchor, ...extra });
const toggle = (path, label, anchor, extra) => field(path, 'switch', label, anchor, extra);
const choice = (path, label, anchor) => field(path, 'choice', label, anchor);
const shortcut = (path, label, anchor) => field(path, 'text', label, anchor);

// A tab of the sidebar with its groups; a group of fields, or a named part the window builds itself
// ("quick", "display", "pins", "permissions", "ai", "about", "account").
const tab = (id, label, icon, ...groups) => ({ id, label, icon, groups });
const group = (title, ...fields) => ({ title, fields });
const part = (title, name, anchor) => ({ title, part: name, ...(anchor ? { anchor } : {}) });

// The tabs in sidebar order.
export const TABS = Object.freeze([
  tab('dashboard', 'Overview', 'home', part('Quick settings', 'quick'), part('Account', 'account')),
  tab('taskbar', 'Taskbar', 'taskbar',
    part('Pinned apps', 'pins', 'taskbar-pins'),
    group('Layout',
      choice('taskbar.alignment', 'Alignment', 'taskbar-alignment'),
      choice('taskbar.size', 'Size', 'taskbar-size'),
      choice('taskbar.combineMode', 'Combine buttons', 'taskbar-combine-mode'),
      choice('taskbar.windowScope', 'Window visibility', 'taskbar-window-scope')),
    group('Behaviour',
      toggle('taskbar.autoHide', 'Automatically hide the taskbar', 'taskbar-auto-hide'),
      toggle('taskbar.showOnAllDisplays', 'Show taskbar on all displays', 'taskbar-all-displays'),
      toggle('taskbar.showBadges', 'Show badges on apps', 'taskbar-badges'),
      toggle('taskbar.showWindowPreviews', 'Show window previews', 'taskbar-window-previews',
        { help: 'Needs Screen Recording' }),
      toggle('taskbar.showDesktopCorner', 'Show desktop corner', 'taskbar-desktop-corner'),
      toggle('taskbar.showWeatherWidget', 'Show weather widget', 'taskbar-weather-widget'),
      toggle('taskbar.nonActivating', 'Keep the active app in front when the taskbar is clicked',
        'taskbar-non-activating')),
    group('Tray',
      toggle('tray.enabled', 'Show menu-bar apps in the tray', 'tray-enabled'),
      toggle('tray.showOverflow', 'Show the hidden icons button', 'tray-show-overflow')),
    group('macOS Dock',
      toggle('dock.hideDockOnLaunch', 'Auto-hide macOS Dock on launch', 'dock-hide-on-launch'),
      toggle('dock.restoreDockOnQuit', 'Restore Dock on quit', 'dock-restore-on-quit'),
      toggle('dock.confirmRestoreDockOnQuit', 'Ask before restoring Dock', 'dock-confirm-restore-on-quit'))),
  tab('start', 'Start', 'start', group('Start menu',
    toggle('start.showRecommended', 'Show recommended items', 'start-show-recommended'),
    toggle('start.showRecent', 'Show recently opened items', 'start-show-recent'))),
  tab('personalization', 'Theme', 'palette', group('Look', choice('taskbar.theme', 'Taskbar theme', 'taskbar-theme'))),
  tab('display', 'Display', 'desktop', part('Display', 'display')),
  tab('timeLanguage', 'Time & Language', 'clock', group('Clock and calendar',
    choice('calendar.timeFormat', 'Time format', 'calendar-time-format'),
    toggle('calendar.showSeconds', 'Show seconds', 'calendar-show-seconds'),
    field('calendar.locale', 'locale', 'Use system locale', 'calendar-locale-system'))),
  tab('keyboard', 'Keyboard shortcuts', 'keyboard', group('Open a panel',
    shortcut('hotkeys.openStart', 'Start', 'hotkeys-open-start'),
    shortcut('hotkeys.openSearch', 'Search', 'hotkeys-open-search'),
    shortcut('hotkeys.openQuickSettings', 'Quick settings', 'hotkeys-open-quick-settings'),
    shortcut('hotkeys.openCalendar', 'Calendar', 'hotkeys-open-calendar'),
    shortcut('hotkeys.openNotifications', 'Notifications', 'hotkeys-open-notifications'))),
  tab('trackpad', 'Trackpad', 'trackpad', group('Middle click',
    toggle('trackpad.middleClick.enabled', 'Middle click with a trackpad gesture', 'trackpad-middle-click',
      { help: 'Needs Input Monitoring and Accessibility' }),
    choice('trackpad.middleClick.gesture', 'Gesture', 'trackpad-gesture'),
    field('trackpad.middleClick.maxDurationMs', 'number', 'Longest touch', 'trackpad-max-duration',
      { min: 80, max: 600, step: 10, unit: 'ms' }),
    field('trackpad.middleClick.maxMovement', 'number', 'Largest finger movement', 'trackpad-max-movement',
      { min: 0.1, max: 20, step: 0.1, unit: 'pt' }))),
  tab('privacy', 'Privacy & security', 'shield', part('Permissions', 'permissions')),
  tab('ai', 'AI assistant', 'sparkle', part('API key', 'ai')),
  tab('system', 'System', 'info', part('About', 'about')),
]);

// The second anchor of the locale field: the text box of a custom locale.
export const CUSTOM_LOCALE_ANCHOR = 'calendar-locale-custom';

// Every field of every tab, in order.
export const FIELDS = Object.freeze(TABS.flatMap((tab) => tab.groups.flatMap((group) => group.fields || [])));

// The value at a dotted path of a settings snapshot, or undefined.
export function valueAt(snapshot, path) {
  return path.split('.').reduce((node, key) => (node && typeof node === 'object' ? node[key] : undefined), snapshot);
}

// Where a navigation ({tab, anchor}) leads: a known tab (the first one otherwise) and the anchor
// when that tab holds a control of that name, else null (the tab's top).
export function navigationTarget(navigation, anchorsOf = tabAnchors) {
  const wanted = navigation && typeof navigation.tab === 'string' ? navigation.tab : '';
  const tab = TABS.find((t) => t.id === wanted) || TABS[0];
  const anchor = navigation && typeof navigation.anchor === 'string' ? navigation.anchor : null;
  return { tab: tab.id, anchor: anchor && anchorsOf(tab.id).includes(anchor) ? anchor : null };
}

// The anchors of the controls the window's own parts carry, by tab.
const PART_ANCHORS = {
  dashboard: ['dashboard-wifi', 'dashboard-bluetooth', 'dashboard-focus', 'dashboard-brightness'],
  display: ['display-brightness', 'display-true-tone', 'display-resolution', 'display-refresh-rate'],
  timeLanguage: [CUSTOM_LOCALE_ANCHOR],
  ai: ['ai-key'],
};

export function tabAnchors(tabId) {
  const tab = TABS.find((t) => t.id === tabId);
  if (!tab) return [];
  return [
    ...tab.groups.flatMap((group) => [...(group.fields || []).map((f) => f.anchor), ...(group.anchor ? [group.anchor] : [])]),
    ...(PART_ANCHORS[tabId] || []),
  ];
}

// The controls whose label, tab or words contain the query (case and accents aside), in tab order:
// { tab, tabLabel, anchor, label }. A blank query finds nothing.
export function findSettings(query) {
  const fold = (text) => String(text).normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
  const wanted = fold(typeof query === 'string' ? query : '').trim();
  if (!wanted) return [];
  return TABS.flatMap((tab) => tab.groups.flatMap((group) => [
    ...(group.part && group.anchor ? [{ label: group.title, anchor: group.anchor, words: [] }] : []),
    ...(group.fields || []).map((f) => ({ label: f.label, anchor: f.anchor, words: choicesOf(f.path).map((c) => c.label) })),
  ].filter((entry) => [entry.label, tab.label, ...entry.words].some((text) => fold(text).includes(wanted)))
    .map((entry) => ({ tab: tab.id, tabLabel: tab.label, anchor: entry.anchor, label: entry.label }))));
}
