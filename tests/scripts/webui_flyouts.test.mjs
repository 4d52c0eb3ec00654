// The stand-in flyouts' own logic, run in Node.js: the calendar's month grid and what a click on a
// taskbar button does.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');
globalThis.window = new EventTarget();

const { monthGrid } = await import(pathToFileURL(path.join(webui, 'js/calendar.js')));
const { createFlyoutToggle, REOPEN_GUARD_MS } = await import(pathToFileURL(path.join(webui, 'js/flyoutToggle.js')));
const { holdMotionWhileHidden } = await import(pathToFileURL(path.join(webui, 'js/motion.js')));

test('December 2026 starts on a Tuesday and today is marked once', () => {
  const weeks = monthGrid(2026, 11, new Date(2026, 11, 13));
  assert.equal(weeks.length, 6);
  assert.deepEqual(weeks[0].slice(0, 2).map((d) => [d.day, d.inMonth]), [[30, false], [1, true]]);
  const today = weeks.flat().filter((d) => d.isToday);
  assert.deepEqual(today, [{ day: 13, inMonth: true, isToday: true }]);
  assert.ok(weeks.every((week) => week.length === 7));
  assert.deepEqual(weeks[4].slice(-4).map((d) => [d.day, d.inMonth]), [[31, true], [1, false], [2, false], [3, false]]);
  assert.deepEqual(weeks[5].map((d) => d.day), [4, 5, 6, 7, 8, 9, 10]);
});


test('a month that starts on a Monday has no leading days; another month marks no today', () => {
  const weeks = monthGrid(2026, 5, new Date(2026, 11, 13));  // June 2026
  assert.deepEqual([weeks[0][0].day, weeks[0][0].inMonth], [1, true]);
  assert.ok(weeks.flat().every((d) => !d.isToday));
});

test('a button opens its flyout, closes it when open, and does not reopen what its own click closed', () => {
  let clock = 1000;
  const toggle = createFlyoutToggle(() => clock);
  assert.equal(toggle.click('start'), 'open');
  assert.equal(toggle.click('start'), 'close');
  assert.equal(toggle.click('calendar'), 'open');
  toggle.closed('calendar');           // the native side closed it on the same click
  assert.equal(toggle.click('calendar'), 'none');
  clock += REOPEN_GUARD_MS;
  assert.equal(toggle.click('calendar'), 'open');
  toggle.closed('search');             // another flyout's close leaves this one open
  assert.equal(toggle.open, 'calendar');
});

const { cellDate, movedDate, shiftMonth } = await import(pathToFileURL(path.join(webui, 'js/calendar.js')));
const ymd = (date) => [date.getFullYear(), date.getMonth() + 1, date.getDate()];

test('the month pages forward and back across years', () => {
  const cases = [
    [{ year: 2026, month: 11 }, 1, { year: 2027, month: 0 }],
    [{ year: 2027, month: 0 }, -1, { year: 2026, month: 11 }],
    [{ year: 2026, month: 5 }, 12, { year: 2027, month: 5 }],
    [{ year: 2026, month: 5 }, 0, { year: 2026, month: 5 }],
  ];
  for (const [view, delta, expected] of cases) assert.deepEqual(shiftMonth(view, delta), expected, `${JSON.stringify(view)} ${delta}`);
});

test('keys move the focused day as in a date grid, Page Up and Down by a month kept within it', () => {
  const cases = [
    ['ArrowRight', [2026, 12, 31], [2027, 1, 1]],
    ['ArrowLeft', [2026, 12, 1], [2026, 11, 30]],
    ['ArrowDown', [2026, 12, 28], [2027, 1, 4]],
    ['ArrowUp', [2026, 12, 3], [2026, 11, 26]],
    ['Home', [2026, 12, 13], [2026, 12, 7]],       // a Sunday goes back to its Monday
    ['End', [2026, 12, 7], [2026, 12, 13]],
    ['PageDown', [2027, 1, 31], [2027, 2, 28]],     // February is shorter
    ['PageUp', [2026, 3, 31], [2026, 2, 28]],
    ['PageDown', [2026, 12, 15], [2027, 1, 15]],
  ];
  for (const [key, from, to] of cases) {
    assert.deepEqual(ymd(movedDate(new Date(from[0], from[1] - 1, from[2]), key)), to, `${key} from ${from}`);
  }
  assert.equal(movedDate(new Date(2026, 11, 13), 'a'), null);
});

test('a cell of the neighbouring months stands for its own month\'s date', () => {
  const weeks = monthGrid(2026, 11, null);
  assert.deepEqual(ymd(cellDate(2026, 11, weeks[0][0])), [2026, 11, 30]);
  assert.deepEqual(ymd(cellDate(2026, 11, weeks[4][6])), [2027, 1, 3]);
  assert.deepEqual(ymd(cellDate(2026, 11, weeks[2][0])), [2026, 12, 14]);
});

test('every month is six weeks tall, however its days fall', () => {
  // February 2027 starts on a Monday and fills four rows; May 2027 starts on a Saturday and
  // spills into a sixth.
  for (const [year, month] of [[2027, 1], [2027, 4], [2026, 11], [2028, 1]]) {
    const weeks = monthGrid(year, month, null);
    assert.equal(weeks.length, 6, `${year}-${month + 1}`);
    const days = weeks.flat();
    const inMonth = days.filter((d) => d.inMonth).map((d) => d.day);
    assert.deepEqual(inMonth, Array.from({ length: new Date(year, month + 1, 0).getDate() }, (_, i) => i + 1));
    // Every cell stands for the day after the one before it.
    const dates = days.map((cell) => cellDate(year, month, cell).getTime());
    dates.slice(1).forEach((time, i) => assert.equal(new Date(time).getDate(),
      new Date(dates[i] + 36 * 3600 * 1000).getDate()));
  }
});

test('a hidden page and its first two frames on screen draw without motion', () => {
  const doc = new EventTarget();
  doc.documentElement = { dataset: {} };
  doc.visibilityState = 'hidden';
  const frames = [];
  const nextFrame = (callback) => frames.push(callback);
  const runFrame = () => frames.splice(0).forEach((callback) => callback());
  const show = (state) => { doc.visibilityState = state; doc.dispatchEvent(new Event('visibilitychange')); };
  const motion = () => doc.documentElement.dataset.motion;

  holdMotionWhileHidden(doc, nextFrame);
  assert.equal(motion(), 'still', 'made ahead, hidden');
  show('visible');
  assert.equal(motion(), 'still', 'the frame that shows it');
  runFrame();
  assert.equal(motion(), 'still', 'still the first frame');
  runFrame();
  assert.equal(motion(), undefined, 'moves from the third frame on');

  show('hidden');
  assert.equal(motion(), 'still', 'hidden again');
  show('visible');
  runFrame();
  show('hidden');
  runFrame();
  assert.equal(motion(), 'still', 'frames of an earlier showing do not release a hidden page');
  show('visible');
  runFrame();
  runFrame();
  assert.equal(motion(), undefined);
});

test('a page shown from the start moves after its first two frames', () => {
  const doc = new EventTarget();
  doc.documentElement = { dataset: {} };
  doc.visibilityState = 'visible';
  const frames = [];
  holdMotionWhileHidden(doc, (callback) => frames.push(callback));
  assert.equal(doc.documentElement.dataset.motion, 'still');
  frames.splice(0).forEach((callback) => callback());
  frames.splice(0).forEach((callback) => callback());
  assert.equal(doc.documentElement.dataset.motion, undefined);
});
