// The calendar flyout: beside each other, the month as a grid of weeks (Monday first) with today
// marked, and the clock over the events of the selected day (today until another day is picked).
// The month changes with its buttons or Page Up/Down; arrows move through the days as in a WAI-ARIA
// date grid. The list asks "calendar.events" for the day and asks again on "calendar.eventsChanged".

import { call, onEvent } from './bridge.js';
import { dayRange, eventRows, sameDay } from './calendarEvents.js';
import { element, mountFlyout } from './flyout.js';
import { iconButton } from './icons.js';
import { emptyState, errorState, showLoading } from './listStates.js';
import { clockText } from './taskbar.js';

// The weeks of a month as six rows of seven days, Monday first; days of the neighbouring months fill
// the first row and the last rows, so that every month is as tall and the panel keeps its height
// while paging. Each day is { day, inMonth, isToday }.
export function monthGrid(year, month, today) {
  const first = new Date(year, month, 1);
  const lead = (first.getDay() + 6) % 7;
  const start = new Date(year, month, 1 - lead);
  const weeks = [];
  for (let cursor = start; weeks.length < 6; ) {
    const week = [];
    for (let i = 0; i < 7; i += 1) {
      week.push({
        day: cursor.getDate(),
        inMonth: cursor.getMonth() === month,
        isToday: !!today && sameDay(cursor, today),
      });
      cursor = new Date(cursor.getFullYear(), cursor.getMonth(), cursor.getDate() + 1);
    }
    weeks.push(week);
  }
  return weeks;
}

// The date a cell of `monthGrid(year, month)` stands for; a day of the month before stands in the
// first row only (23rd or later), one of the month after in the last two rows (14th or earlier).
export function cellDate(year, month, cell) {
  const offset = cell.inMonth ? 0 : (cell.day > 15 ? -1 : 1);
  return new Date(year, month + offset, cell.day);
}

// The month `delta` months away from { year, month }.
export function shiftMonth(view, delta) {
  const date = new Date(view.year, view.month + delta, 1);
  return { year: date.getFullYear(), month: date.getMonth() };
}

// The same day `delta` months away, or the month's last day when it is shorter.
function sameDayInMonth(date, delta) {
  const target = shiftMonth({ year: date.getFullYear(), month: date.getMonth() }, delta);
  const last = new Date(target.year, target.month + 1, 0).getDate();
  return new Date(target.year, target.month, Math.min(date.getDate(), last));
}

// Where a key moves the focused day in the grid, or null for a key that does not move it.
export function movedDate(date, key) {
  const by = (days) => new Date(date.getFullYear(), date.getMonth(), date.getDate() + days);
  const weekday = (date.getDay() + 6) % 7;
  switch (key) {
    case 'ArrowLeft': return by(-1);
    case 'ArrowRight': return by(1);
    case 'ArrowUp': return by(-7);
    case 'ArrowDown': return by(7);
    case 'Home': return by(-weekday);
    case 'End': return by(6 - weekday);
    case 'PageUp': return sameDayInMonth(date, -1);
    case 'PageDown': return sameDayInMonth(date, 1);
    default: return null;
  }
}

let clockTimer = null;
let stopFollowingEvents = null;

function eventItem(row) {
  const item = element('li', 'calendar-event');
  if (row.isAllDay) item.classList.add('calendar-event-allday');
  if (row.isDeclined) item.classList.add('calendar-event-declined');
  item.dataset.eventId = row.id;
  const swatch = element('span', 'calendar-event-color');
  if (row.color) swatch.style.background = row.color;
  const text = element('div', 'calendar-event-text');
  text.append(element('span', 'calendar-event-title', row.title));
  const detail = [row.time, row.location, row.calendar].filter(Boolean).join(' · ');
  text.append(element('span', 'calendar-event-detail', detail));
  item.append(swatch, text);
  return item;
}

const longDate = (day) => day.toLocaleDateString(undefined, { weekday: 'long', day: 'numeric', month: 'long' });

// The selected day's list. A late answer for a day no longer selected is dropped.
class DayEvents {
  constructor() {
    this.heading = element('h2', 'calendar-events-heading');
    this.heading.id = 'calendar-events-heading';
    this.list = element('ul', 'calendar-events');
    this.list.setAttribute('aria-labelledby', this.heading.id);
    this.box = element('section', 'calendar-day-events');
    this.box.append(this.heading, this.list);
    this.day = new Date();
    this.generation = 0;
  }

  select(day) {
    this.day = day;
    this.heading.textContent = sameDay(day, new Date()) ? 'Today' : longDate(day);
    this.refresh();
  }

  refresh() {
    const generation = ++this.generation;
    const range = dayRange(this.day);
    showLoading(this.list, { rows: 2 });
    call('calendar.events', range)
      .then((result) => {
        if (generation !== this.generation) return;
        const rows = eventRows(result && result.events, range);
        if (!rows.length) {
          const denied = result && typeof result.status === 'string' && result.status !== 'granted';
          this.note(denied ? emptyState('No access to calendars', 'Allow Calendars in Settings › Privacy & security.')
            : emptyState('No events', 'Nothing is planned for this day.', 'calendar'), denied ? 'denied' : 'empty');
          return;
        }
        this.list.replaceChildren(...rows.map(eventItem));
        this.list.dataset.state = 'loaded';
      })
      .catch((error) => {
        if (generation !== this.generation) return;
        this.note(errorState(`Events unavailable (${error.message})`, 'Close the calendar and open it again.'), 'unavailable');
      });
  }

  note(box, state) {
    const item = element('li', 'calendar-events-state');
    item.append(box);
    this.list.replaceChildren(item);
    this.list.dataset.state = state;
  }
}

// The month grid: a header with the month and its buttons, and the days as a WAI-ARIA grid with one
// focusable day. `onPick(date)` hears a chosen day.
class MonthView {
  constructor(today, onPick) {
    this.today = today;
    this.selected = today;
    this.focused = today;
    this.view = { year: today.getFullYear(), month: today.getMonth() };
    this.onPick = onPick;
    this.title = element('h2', 'calendar-month-title');
    this.title.id = 'calendar-month-title';
    this.title.setAttribute('aria-live', 'polite');
    const previous = this.pageButton('chevronUp', 'Previous month', -1);
    const next = this.pageButton('chevronDown', 'Next month', 1);
    const header = element('div', 'calendar-month-header');
    header.append(this.title, previous, next);
    this.grid = element('table', 'calendar-grid');
    this.grid.setAttribute('role', 'grid');
    this.grid.setAttribute('aria-labelledby', this.title.id);
    this.grid.addEventListener('keydown', (event) => this.onKey(event));
    this.box = element('section', 'calendar-month');
    this.box.append(header, this.grid);
    this.render();
  }

  pageButton(iconName, label, delta) {
    const which = delta < 0 ? 'previous' : 'next';
    return iconButton(`calendar-page calendar-page-${which}`, iconName, label, () => this.page(delta));
  }

  page(delta) {
    this.view = shiftMonth(this.view, delta);
    const inView = this.focused.getFullYear() === this.view.year && this.focused.getMonth() === this.view.month;
    if (!inView) this.focused = sameDayInMonth(this.focused, delta);
    this.render();
  }

  onKey(event) {
    const next = movedDate(this.focused, event.key);
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      this.pick(this.focused);
      return;
    }
    if (!next) return;
    event.preventDefault();
    this.focused = next;
    this.view = { year: next.getFullYear(), month: next.getMonth() };
    this.render();
    this.focusDay();
  }

  pick(date) {
    this.selected = date;
    this.focused = date;
    this.view = { year: date.getFullYear(), month: date.getMonth() };
    this.render();
    this.focusDay();
    this.onPick(date);
  }

  focusDay() {
    const cell = this.grid.querySelector('[tabindex="0"]');
    if (cell) cell.focus();
  }

  // The whole grid is built again from the view and replaces the old one.
  render() {
    const { year, month } = this.view;
    this.title.textContent = new Date(year, month, 1).toLocaleDateString(undefined, { month: 'long', year: 'numeric' });
    this.box.dataset.month = `${year}-${String(month + 1).padStart(2, '0')}`;
    const head = element('tr');
    head.setAttribute('role', 'row');
    for (const [short, long] of [['Mo', 'Monday'], ['Tu', 'Tuesday'], ['We', 'Wednesday'], ['Th', 'Thursday'],
      ['Fr', 'Friday'], ['Sa', 'Saturday'], ['Su', 'Sunday']]) {
      const th = element('th', undefined, short);
      th.setAttribute('role', 'columnheader');
      th.abbr = long;
      head.append(th);
    }
    const rows = monthGrid(year, month, this.today).map((week) => {
      const row = element('tr');
      row.setAttribute('role', 'row');
      row.append(...week.map((cell) => this.dayCell(cellDate(year, month, cell), cell)));
      return row;
    });
    const body = element('tbody');
    body.append(...rows);
    const thead = element('thead');
    thead.append(head);
    this.grid.replaceChildren(thead, body);
  }

  dayCell(date, cell) {
    const td = element('td', cell.inMonth ? 'calendar-day' : 'calendar-day calendar-other');
    td.setAttribute('role', 'gridcell');
    td.dataset.date = `${date.getFullYear()}-${date.getMonth() + 1}-${date.getDate()}`;
    td.tabIndex = sameDay(date, this.focused) ? 0 : -1;
    td.setAttribute('aria-selected', String(sameDay(date, this.selected)));
    td.setAttribute('aria-label', longDate(date));
    const mark = element('span', 'calendar-day-mark', String(cell.day));
    td.append(mark);
    if (cell.isToday) {
      td.classList.add('calendar-today');
      td.setAttribute('aria-current', 'date');
    }
    if (sameDay(date, this.selected)) td.classList.add('calendar-selected');
    td.addEventListener('click', () => this.pick(date));
    return td;
  }
}

export function renderCalendar(root) {
  const now = new Date();
  const time = element('div', 'calendar-time');
  const date = element('div', 'calendar-date');
  const clock = element('div', 'calendar-clock');
  clock.append(time, date);
  const tick = () => {
    const at = new Date();
    time.textContent = clockText(at).time;
    date.textContent = at.toLocaleDateString(undefined, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
  };
  tick();
  if (clockTimer !== null) clearInterval(clockTimer);
  clockTimer = setInterval(tick, 1000);

  const events = new DayEvents();
  const month = new MonthView(now, (day) => events.select(day));
  const agenda = element('div', 'calendar-agenda');
  agenda.append(clock, events.box);
  const panel = mountFlyout(root, 'calendar', null, month.box, agenda);
  if (stopFollowingEvents) stopFollowingEvents();
  stopFollowingEvents = onEvent('calendar.eventsChanged', () => events.refresh());
  events.select(now);
  month.focusDay();
  return { month, events };
}
