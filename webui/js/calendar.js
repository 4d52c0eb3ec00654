// The calendar flyout: the clock, this month as a grid of weeks (Monday first) with today marked,
// and under it the events of the selected day (today until another day is clicked). The list asks
// "calendar.events" for that day and asks again on "calendar.eventsChanged".

import { call, onEvent } from './bridge.js';
import { dayRange, eventRows, sameDay } from './calendarEvents.js';
import { element, mountFlyout } from './flyout.js';
import { clockText } from './taskbar.js';

// The weeks of a month as rows of seven days, Monday first; days of the neighbouring months fill
// the first and last rows. Each day is { day, inMonth, isToday }.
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
        isToday: !!today && cursor.getFullYear() === today.getFullYear() && cursor.getMonth() === today.getMonth()
          && cursor.getDate() === today.getDate(),
      });
      cursor = new Date(cursor.getFullYear(), cursor.getMonth(), cursor.getDate() + 1);
    }
    weeks.push(week);
    if (cursor.getMonth() !== month) break;
  }
  return weeks;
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

// The selected day's list. A late answer for a day no longer selected is dropped.
class DayEvents {
  constructor() {
    this.heading = element('h2', 'calendar-events-heading');
    this.list = element('ul', 'calendar-events');
    this.box = element('div', 'calendar-day-events');
    this.box.append(this.heading, this.list);
    this.day = new Date();
    this.generation = 0;
  }

  select(day) {
    this.day = day;
    const today = sameDay(day, new Date());
    this.heading.textContent = today ? 'Today'
      : day.toLocaleDateString(undefined, { weekday: 'long', day: 'numeric', month: 'long' });
    this.refresh();
  }

  refresh() {
    const generation = ++this.generation;
    const range = dayRange(this.day);
    this.list.dataset.state = 'loading';
    call('calendar.events', range)
      .then((result) => {
        if (generation !== this.generation) return;
        const rows = eventRows(result && result.events, range);
        if (!rows.length) {
          const denied = result && typeof result.status === 'string' && result.status !== 'granted';
          this.note(denied ? 'No access to calendars' : 'No events', denied ? 'denied' : 'empty');
          return;
        }
        this.list.replaceChildren(...rows.map(eventItem));
        this.list.dataset.state = 'loaded';
      })
      .catch((error) => {
        if (generation === this.generation) this.note(`Events unavailable (${error.message})`, 'unavailable');
      });
  }

  note(text, state) {
    this.list.replaceChildren(element('li', 'flyout-note', text));
    this.list.dataset.state = state;
  }
}

function dayGrid(now, onPick) {
  const grid = element('table', 'calendar-grid');
  const head = element('tr');
  for (const name of ['Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa', 'Su']) head.append(element('th', undefined, name));
  grid.append(head);
  const month = now.getMonth();
  for (const week of monthGrid(now.getFullYear(), month, now)) {
    const row = element('tr');
    for (const day of week) {
      const cell = element('td', day.inMonth ? 'calendar-day' : 'calendar-day calendar-other', String(day.day));
      if (day.isToday) {
        cell.classList.add('calendar-today');
        cell.setAttribute('aria-current', 'date');
      }
      // Days of the neighbouring months stand in the first and last rows only.
      const offset = day.inMonth ? 0 : (day.day > 15 ? -1 : 1);
      const date = new Date(now.getFullYear(), month + offset, day.day);
      cell.addEventListener('click', () => {
        for (const other of grid.querySelectorAll('.calendar-selected')) other.classList.remove('calendar-selected');
        cell.classList.add('calendar-selected');
        onPick(date);
      });
      row.append(cell);
    }
    grid.append(row);
  }
  return grid;
}

export function renderCalendar(root) {
  const now = new Date();
  const clock = element('div', 'calendar-clock');
  const tick = () => {
    const text = clockText(new Date());
    clock.textContent = `${text.time}  ${new Date().toLocaleDateString(undefined, { weekday: 'long', day: 'numeric', month: 'long' })}`;
  };
  tick();
  if (clockTimer !== null) clearInterval(clockTimer);
  clockTimer = setInterval(tick, 1000);

  const title = element('h2', 'flyout-heading', now.toLocaleDateString(undefined, { month: 'long', year: 'numeric' }));
  const events = new DayEvents();
  const grid = dayGrid(now, (date) => events.select(date));
  mountFlyout(root, 'calendar', null, clock, title, grid, events.box);
  if (stopFollowingEvents) stopFollowingEvents();
  stopFollowingEvents = onEvent('calendar.eventsChanged', () => events.refresh());
  events.select(now);
}
