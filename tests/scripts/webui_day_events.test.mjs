// The stand-in web application's day list, input-source list and media controls, run in Node.js:
// the order and wording of a day's events, the rows of the language popup and what the media
// controls show.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();
const load = (name) => import(pathToFileURL(path.join(webui, 'js', name)));

const { dayRange, eventRows, eventTimeText, orderEvents, calendarColor } = await load('calendarEvents.js');
const { languageRows, currentShortName } = await load('language.js');
const { nowPlayingView } = await load('media.js');

const at = (day, hours, minutes = 0) => new Date(2026, 11, day, hours, minutes).getTime();
const event = (title, start, end, more = {}) => ({ id: title, title, start, end, isAllDay: false, ...more });

test('a day range runs from local midnight to the next, whatever the time of day', () => {
  assert.deepEqual(dayRange(new Date(2026, 11, 13, 17, 45)), { start: at(13, 0), end: at(14, 0) });
  assert.deepEqual(dayRange(new Date(2026, 11, 31, 0, 0)), { start: at(31, 0), end: new Date(2027, 0, 1).getTime() });
});

test('all-day events come first, then by start, end and title; unusable entries are left out', () => {
  const ordered = orderEvents([
    event('Dinner', at(13, 19, 30), at(13, 21)),
    event('Stand-up', at(13, 9, 30), at(13, 9, 45)),
    event('Review', at(13, 9, 30), at(13, 11)),
    event('Brief', at(13, 9, 30), at(13, 9, 45)),
    event('Holiday', at(13, 0), at(14, 0), { isAllDay: true }),
    { id: 'broken', title: 'No times' },
    null,
  ]);
  assert.deepEqual(ordered.map((e) => e.title), ['Holiday', 'Brief', 'Stand-up', 'Review', 'Dinner']);
  assert.deepEqual(orderEvents(undefined), []);
});

test('times read as a range, all day, a moment, or with the other day when they cross midnight', () => {
  const range = dayRange(new Date(2026, 11, 13));
  const cases = [
    [event('a', at(13, 9, 30), at(13, 9, 45)), '09:30 – 09:45'],
    [event('b', at(13, 0), at(14, 0), { isAllDay: true }), 'All day'],
    [event('c', at(13, 8), at(13, 8)), '08:00'],
    [event('d', at(12, 23), at(13, 1)), '12 Dec 23:00 – 01:00'],
    [event('e', at(13, 23), at(14, 1)), '23:00 – 14 Dec 01:00'],
  ];
  for (const [input, expected] of cases) assert.equal(eventTimeText(input, range, 'en-GB'), expected, input.title);
});

test('rows carry a checked colour, the location and the calendar, and a title even when none is given', () => {
  const range = dayRange(new Date(2026, 11, 13));
  const rows = eventRows([
    event('Stand-up', at(13, 9, 30), at(13, 9, 45), { location: 'Room 4', calendarTitle: 'Work', calendarColor: '#1BADF8' }),
    event('', at(13, 10), at(13, 11), { calendarColor: 'red; background: url(x)', isDeclined: true }),
  ], range, 'en-GB');
  assert.deepEqual(rows.map((r) => [r.title, r.time, r.location, r.calendar, r.color, r.isDeclined]), [
    ['Stand-up', '09:30 – 09:45', 'Room 4', 'Work', '#1BADF8', false],
    ['Untitled', '10:00 – 11:00', null, '', null, true],
  ]);
  assert.equal(calendarColor({ calendarColor: null }), null);
});

const sources = {
  sources: [
    { id: 'com.apple.keylayout.US', name: 'U.S.', detail: null, shortName: 'EN', shortDetail: null },
    { id: 'com.apple.keylayout.German', name: 'German', detail: 'QWERTZ', shortName: 'DE', shortDetail: null },
    { id: '', name: 'No id' },
    { id: 'x.custom', name: 'Custom', shortName: '' },
  ],
  currentId: 'com.apple.keylayout.German',
};

test('the language list keeps the native order, marks the current source and skips sources without an id', () => {
  assert.deepEqual(languageRows(sources).map((r) => [r.id, r.shortName, r.detail, r.isCurrent]), [
    ['com.apple.keylayout.US', 'EN', null, false],
    ['com.apple.keylayout.German', 'DE', 'QWERTZ', true],
    ['x.custom', 'CUS', null, false],
  ]);
  assert.equal(currentShortName(sources), 'DE');
});

test('no current source, an unknown current id or no payload gives no short name', () => {
  for (const payload of [{ ...sources, currentId: null }, { ...sources, currentId: 'gone' }, null, {}]) {
    assert.equal(currentShortName(payload), null);
    assert.ok(languageRows(payload).every((row) => !row.isCurrent));
  }
});

const playing = {
  available: true, source: 'spotify', title: 'Song', artist: 'Band', album: null, durationSeconds: 200,
  positionSeconds: 12, isPlaying: true, supportsNext: true, supportsPrevious: false,
  artwork: { base64: 'iVBORw0KGgo=', mimeType: 'image/jpeg' }, app: null,
};

test('the media controls show title, artist and artwork, and which buttons work', () => {
  assert.deepEqual(nowPlayingView(playing), {
    title: 'Song', artist: 'Band', artworkUrl: 'data:image/jpeg;base64,iVBORw0KGgo=', isPlaying: true,
    canPrevious: false, canNext: true, source: 'spotify',
  });
  assert.equal(nowPlayingView({ ...playing, artwork: { base64: 'iVBORw0KGgo=', mimeType: null } }).artworkUrl,
    'data:image/png;base64,iVBORw0KGgo=');
});

test('the media controls hide when nothing plays, and drop artwork that is not a base64 image', () => {
  const unavailable = { available: false, title: null };
  for (const payload of [unavailable, null, { ...playing, title: '' }]) assert.equal(nowPlayingView(payload), null);
  for (const artwork of [null, { base64: '', mimeType: 'image/png' }, { base64: 'abc")', mimeType: 'image/png' },
    { base64: 'iVBORw0KGgo=', mimeType: 'text/html' }]) {
    assert.equal(nowPlayingView({ ...playing, artwork }).artworkUrl, null, JSON.stringify(artwork));
  }
});
