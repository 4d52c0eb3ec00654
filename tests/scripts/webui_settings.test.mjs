// The settings window's own logic, run in Node.js: every field of the settings document has a
// control, values read in words, and every place a search result names is found.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();
const load = (name) => import(pathToFileURL(path.join(webui, 'js', name)));

const { FIELDS, VALUE_WORDS, choicesOf, findSettings, navigationTarget, tabAnchors, valueAt, valueText } = await load('settingsFields.js');
const { aiKeyStatusText } = await load('settingsAiKey.js');
const { displayReadings } = await load('settingsParts.js');

// The settings document with its defaults, as "settings.snapshot" answers it.
const SNAPSHOT = {
  taskbar: { alignment: 'center', size: 'medium', theme: 'win11', autoHide: false, nonActivating: true,
    showOnAllDisplays: true, combineButtons: false, showBadges: true, showWindowPreviews: true,
    showDesktopCorner: true, showWeatherWidget: false, windowScope: 'perDisplay', combineMode: 'never' },
  start: { showRecommended: true, showRecent: true },
  tray: { enabled: false, showOverflow: true },
  dock: { hideDockOnLaunch: true, restoreDockOnQuit: true, confirmRestoreDockOnQuit: true },
  hotkeys: { openStart: 'Ctrl+Alt+Cmd+S', openSearch: 'Ctrl+Alt+Cmd+F', openQuickSettings: 'Ctrl+Alt+Cmd+Q',
    openCalendar: 'Ctrl+Alt+Cmd+C', openNotifications: 'Ctrl+Alt+Cmd+N' },
  calendar: { timeFormat: 'system', showSeconds: false, locale: 'system' },
  trackpad: { middleClick: { enabled: false, gesture: 'threeFingerTap', maxDurationMs: 240, maxMovement: 12 } },
  about: { version: '0.1.0', build: '1', bundleId: 'com.quorvantile.macos' },
};

function leafPaths(node, prefix = '') {
  return Object.entries(node).flatMap(([key, value]) => (value && typeof value === 'object'
    ? leafPaths(value, `${prefix}${key}.`) : [`${prefix}${key}`]));
}

test('every field of the settings document has exactly one control', () => {
  // "combineButtons" is the same choice as "combineMode", which the window offers in full.
  const wanted = leafPaths(SNAPSHOT).filter((p) => !p.startsWith('about.') && p !== 'taskbar.combineButtons');
  const offered = FIELDS.map((f) => f.path);
  assert.deepEqual([...offered].sort(), [...wanted].sort());
  for (const f of FIELDS) assert.notEqual(valueAt(SNAPSHOT, f.path), undefined, f.path);
  const anchors = FIELDS.map((f) => f.anchor);
  assert.equal(new Set(anchors).size, anchors.length, 'anchors are unique');
});

test('values read in words, never as their raw names', () => {
  const cases = [
    ['trackpad.middleClick.gesture', 'threeFingerTap', 'Three-finger tap'],
    ['trackpad.middleClick.gesture', 'fiveFingerPress', 'Five-finger press'],
    ['taskbar.combineMode', 'overflow', 'When the taskbar is full'],
    ['taskbar.theme', 'macosDock', 'macOS Dock'],
    ['taskbar.windowScope', 'allDisplays', 'Windows of every display'],
    ['calendar.timeFormat', 'h24', '24-hour (13:30)'],
    ['taskbar.alignment', 'center', 'Centre'],
    ['taskbar.autoHide', true, 'On'],
    ['taskbar.autoHide', false, 'Off'],
    // A value a later version adds still reads as words.
    ['trackpad.middleClick.gesture', 'sixFingerTap', 'Six finger tap'],
    ['hotkeys.openStart', 'Ctrl+Alt+Cmd+S', 'Ctrl+Alt+Cmd+S'],
  ];
  for (const [p, value, words] of cases) assert.equal(valueText(p, value), words, `${p} = ${value}`);
  for (const p of Object.keys(VALUE_WORDS)) {
    for (const { label, value } of choicesOf(p)) assert.doesNotMatch(label, /\b[a-z]+[A-Z][a-z]+/, `${p} ${value}`);
  }
  assert.deepEqual(choicesOf('taskbar.size').map((c) => c.value), ['small', 'medium', 'large']);
});

// The tabs and anchors the settings search offers, each of which must lead to a control.
const CATALOGUE = [
  ['dashboard', null], ['dashboard', 'dashboard-wifi'], ['dashboard', 'dashboard-bluetooth'],
  ['dashboard', 'dashboard-focus'], ['dashboard', 'dashboard-brightness'], ['display', null],
  ['display', 'display-brightness'], ['display', 'display-true-tone'], ['display', 'display-resolution'],
  ['display', 'display-refresh-rate'], ['taskbar', null], ['taskbar', 'taskbar-alignment'], ['taskbar', 'taskbar-size'],
  ['taskbar', 'taskbar-window-scope'], ['taskbar', 'taskbar-combine-mode'], ['taskbar', 'taskbar-auto-hide'],
  ['taskbar', 'taskbar-all-displays'], ['taskbar', 'taskbar-badges'], ['taskbar', 'taskbar-weather-widget'],
  ['taskbar', 'taskbar-desktop-corner'], ['taskbar', 'dock-hide-on-launch'], ['taskbar', 'dock-restore-on-quit'],
  ['taskbar', 'dock-confirm-restore-on-quit'], ['taskbar', 'taskbar-pins'], ['timeLanguage', null],
  ['timeLanguage', 'calendar-time-format'], ['timeLanguage', 'calendar-show-seconds'],
  ['timeLanguage', 'calendar-locale-system'], ['timeLanguage', 'calendar-locale-custom'], ['personalization', null],
  ['system', null],
];

test('every place the settings search names leads to its tab and control', () => {
  for (const [tab, anchor] of CATALOGUE) {
    assert.deepEqual(navigationTarget({ tab, query: null, anchor }), { tab, anchor }, `${tab} ${anchor}`);
  }
});

test('a navigation to an unknown tab or anchor still lands somewhere sensible', () => {
  const cases = [
    [{ tab: 'nowhere', anchor: 'taskbar-size' }, { tab: 'dashboard', anchor: null }],
    [{ tab: 'taskbar', anchor: 'calendar-time-format' }, { tab: 'taskbar', anchor: null }],
    [{ tab: 'taskbar', anchor: null }, { tab: 'taskbar', anchor: null }],
    [null, { tab: 'dashboard', anchor: null }],
    [{ tab: 42, anchor: {} }, { tab: 'dashboard', anchor: null }],
  ];
  for (const [navigation, expected] of cases) assert.deepEqual(navigationTarget(navigation), expected, JSON.stringify(navigation));
  assert.deepEqual(tabAnchors('nowhere'), []);
});

test('the AI key section says whether a key is stored, never the key', () => {
  assert.equal(aiKeyStatusText({ hasKey: true }), 'A key is stored in the Keychain.');
  assert.equal(aiKeyStatusText({ hasKey: false }), 'No key is stored.');
  assert.equal(aiKeyStatusText(null), 'No key is stored.');
  assert.match(aiKeyStatusText(null, new Error('Bridge not ready')), /could not be checked: Bridge not ready/);
});

test('the display readings word what is known', () => {
  assert.deepEqual(displayReadings({ displayWidth: 2560, displayHeight: 1440, displayRefreshRate: 59.94, displayName: 'Studio' }),
    { resolution: '2560 × 1440', refreshRate: '60 Hz', name: 'Studio' });
  assert.deepEqual(displayReadings(null), { resolution: null, refreshRate: null, name: null });
});

test('the window\'s own search finds controls by label, tab or the words of their choices', () => {
  const anchors = (query) => findSettings(query).map((hit) => hit.anchor);
  const cases = [
    ['align', ['taskbar-alignment']],
    ['ALIGN', ['taskbar-alignment']],
    ['three-finger', ['trackpad-gesture']],            // a choice's words
    ['dock', ['dock-hide-on-launch', 'dock-restore-on-quit', 'dock-confirm-restore-on-quit', 'taskbar-theme']],
    ['pinned', ['taskbar-pins']],                      // a group of the window's own
    ['  ', []],
    [null, []],
    ['nothing like this', []],
  ];
  for (const [query, expected] of cases) assert.deepEqual(anchors(query), expected, String(query));
  assert.ok(anchors('trackpad').length >= 4, 'a tab\'s name finds its controls');
  for (const hit of findSettings('e')) assert.deepEqual(navigationTarget(hit), { tab: hit.tab, anchor: hit.anchor }, hit.anchor);
});
