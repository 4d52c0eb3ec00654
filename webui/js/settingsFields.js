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

// The tabs in sidebar order; each holds groups of fields (or a named part the window builds
// itself: "quick", "display", "pins", "permissions", "ai", "about", "account").
export const TABS = Object.freeze([
  { id: 'dashboard', label: 'Overview', icon: 'home', groups: [
    { title: 'Quick settings', part: 'quick' },
    { title: 'Account', part: 'account' },
  ] },
  { id: 'taskbar', label: 'Taskbar', icon: 'taskbar', groups: [
    { title: 'Pinned apps', part: 'pins', anchor: 'taskbar-pins' },
    { title: 'Layout', fields: [
      field('taskbar.alignment', 'choice', 'Alignment', 'taskbar-alignment'),
      field('taskbar.size', 'choice', 'Size', 'taskbar-size'),
      field('taskbar.combineMode', 'choice', 'Combine buttons', 'taskbar-combine-mode'),
      field('taskbar.windowScope', 'choice', 'Window visibility', 'taskbar-window-scope'),
    ] },
    { title: 'Behaviour', fields: [
      field('taskbar.autoHide', 'switch', 'Automatically hide the taskbar', 'taskbar-auto-hide'),
      field('taskbar.showOnAllDisplays', 'switch', 'Show taskbar on all displays', 'taskbar-all-displays'),
      field('taskbar.showBadges', 'switch', 'Show badges on apps', 'taskbar-badges'),
      field('taskbar.showWindowPreviews', 'switch', 'Show window previews', 'taskbar-window-previews',
        { help: 'Needs Screen Recording' }),
      field('taskbar.showDesktopCorner', 'switch', 'Show desktop corner', 'taskbar-desktop-corner'),
      field('taskbar.showWeatherWidget', 'switch', 'Show weather widget', 'taskbar-weather-widget'),
      field('taskbar.nonActivating', 'switch', 'Keep the active app in front when the taskbar is clicked',
        'taskbar-non-activating'),
    ] },
    { title: 'Tray', fields: [
      field('tray.enabled', 'switch', 'Show menu-bar apps in the tray', 'tray-enabled'),
      field('tray.showOverflow', 'switch', 'Show the hidden icons button', 'tray-show-overflow'),
    ] },
    { title: 'macOS Dock', fields: [
      field('dock.hideDockOnLaunch', 'switch', 'Auto-hide macOS Dock on launch', 'dock-hide-on-launch'),
      field('dock.restoreDockOnQuit', 'switch', 'Restore Dock on quit', 'dock-restore-on-quit'),
      field('dock.confirmRestoreDockOnQuit', 'switch', 'Ask before restoring Dock', 'dock-confirm-restore-on-quit'),
    ] },
  ] },
  { id: 'start', label: 'Start', icon: 'start', groups: [
    { title: 'Start menu', fields: [
      field('start.showRecommended', 'switch', 'Show recommended items', 'start-show-recommended'),
      field('start.showRecent', 'switch', 'Show recently opened items', 'start-show-recent'),
    ] },
  ] },
  { id: 'personalization', label: 'Theme', icon: 'palette', groups: [
    { title: 'Look', fields: [field('taskbar.theme', 'choice', 'Taskbar theme', 'taskbar-theme')] },
  ] },
  { id: 'display', label: 'Display', icon: 'desktop', groups: [{ title: 'Display', part: 'display' }] },
  { id: 'timeLanguage', label: 'Time & Language', icon: 'clock', groups: [
    { title: 'Clock and calendar', fields: [
      field('calendar.timeFormat', 'choice', 'Time format', 'calendar-time-format'),
      field('calendar.showSeconds', 'switch', 'Show seconds', 'calendar-show-seconds'),
      field('calendar.locale', 'locale', 'Use system locale', 'calendar-locale-system'),
    ] },
  ] },
  { id: 'keyboard', label: 'Keyboard shortcuts', icon: 'keyboard', groups: [
    { title: 'Open a panel', fields: [
      field('hotkeys.openStart', 'text', 'Start', 'hotkeys-open-start'),
      field('hotkeys.openSearch', 'text', 'Search', 'hotkeys-open-search'),
      field('hotkeys.openQuickSettings', 'text', 'Quick settings', 'hotkeys-open-quick-settings'),
      field('hotkeys.openCalendar', 'text', 'Calendar', 'hotkeys-open-calendar'),
      field('hotkeys.openNotifications', 'text', 'Notifications', 'hotkeys-open-notifications'),
    ] },
  ] },
  { id: 'trackpad', label: 'Trackpad', icon: 'trackpad', groups: [
    { title: 'Middle click', fields: [
      field('trackpad.middleClick.enabled', 'switch', 'Middle click with a trackpad gesture', 'trackpad-middle-click',
        { help: 'Needs Input Monitoring and Accessibility' }),
      field('trackpad.middleClick.gesture', 'choice', 'Gesture', 'trackpad-gesture'),
      field('trackpad.middleClick.maxDurationMs', 'number', 'Longest touch', 'trackpad-max-duration',
        { min: 80, max: 600, step: 10, unit: 'ms' }),
      field('trackpad.middleClick.maxMovement', 'number', 'Largest finger movement', 'trackpad-max-movement',
        { min: 0.1, max: 20, step: 0.1, unit: 'pt' }),
    ] },
  ] },
  { id: 'privacy', label: 'Privacy & security', icon: 'shield', groups: [{ title: 'Permissions', part: 'permissions' }] },
  { id: 'ai', label: 'AI assistant', icon: 'sparkle', groups: [{ title: 'API key', part: 'ai' }] },
  { id: 'system', label: 'System', icon: 'info', groups: [{ title: 'About', part: 'about' }] },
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
