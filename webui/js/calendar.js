// The calendar flyout: the clock, and this month as a grid of weeks (Monday first) with today marked.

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
  const grid = element('table', 'calendar-grid');
  const head = element('tr');
  for (const name of ['Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa', 'Su']) head.append(element('th', undefined, name));
  grid.append(head);
  for (const week of monthGrid(now.getFullYear(), now.getMonth(), now)) {
    const row = element('tr');
    for (const day of week) {
      const cell = element('td', day.inMonth ? 'calendar-day' : 'calendar-day calendar-other', String(day.day));
      if (day.isToday) {
        cell.classList.add('calendar-today');
        cell.setAttribute('aria-current', 'date');
      }
      row.append(cell);
    }
    grid.append(row);
  }
  mountFlyout(root, 'calendar', null, clock, title, grid);
}
