// The calendar flyout's day list: which range one day asks for, the order its events show in and
// how their times read. Nothing here touches the document.

const MINUTE_MS = 60 * 1000;

// The local day of `date` as the "calendar.events" range: midnight to the next midnight, in
// milliseconds since 1970 (a day of a clock change is 23 or 25 hours long).
export function dayRange(date) {
  const start = new Date(date.getFullYear(), date.getMonth(), date.getDate());
  const end = new Date(date.getFullYear(), date.getMonth(), date.getDate() + 1);
  return { start: start.getTime(), end: end.getTime() };
}

export function sameDay(a, b) {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

function usable(event) {
  return event && typeof event.start === 'number' && typeof event.end === 'number' && Number.isFinite(event.start)
    && Number.isFinite(event.end);
}

// All-day events first, then by start, then by end, then by title; entries without numeric times
// are left out rather than shown at a made-up time.
export function orderEvents(events) {
  if (!Array.isArray(events)) return [];
  return events.filter(usable).sort((a, b) => (Number(!!b.isAllDay) - Number(!!a.isAllDay))
    || (a.start - b.start) || (a.end - b.end) || String(a.title || '').localeCompare(String(b.title || '')));
}

function timeOf(ms, locale) {
  return new Date(ms).toLocaleTimeString(locale, { hour: '2-digit', minute: '2-digit' });
}

// How an event's time reads on the day `range` shows: "All day", "09:30 – 09:45", or with the
// edge that lies outside the day as the day it falls on ("from 23:00" / "until 01:00" would hide
// that the event spans midnight, so the other day's date is given).
export function eventTimeText(event, range, locale) {
  if (event.isAllDay) return 'All day';
  const dateOf = (ms) => new Date(ms).toLocaleDateString(locale, { day: 'numeric', month: 'short' });
  const startsBefore = range && event.start < range.start;
  const endsAfter = range && event.end > range.end;
  const start = startsBefore ? `${dateOf(event.start)} ${timeOf(event.start, locale)}` : timeOf(event.start, locale);
  const end = endsAfter ? `${dateOf(event.end)} ${timeOf(event.end, locale)}` : timeOf(event.end, locale);
  if (event.end - event.start < MINUTE_MS) return start;
  return `${start} – ${end}`;
}

// A "#RRGGBB" calendar colour as given, or null for anything else (the page never puts
// unchecked text into a style).
export function calendarColor(event) {
  const color = event && event.calendarColor;
  return typeof color === 'string' && /^#[0-9a-fA-F]{6}$/.test(color) ? color : null;
}

// What one row of the list shows, in the order `orderEvents` gives.
export function eventRows(events, range, locale) {
  return orderEvents(events).map((event) => ({
    id: String(event.id ?? ''),
    title: typeof event.title === 'string' && event.title ? event.title : 'Untitled',
    time: eventTimeText(event, range, locale),
    location: typeof event.location === 'string' && event.location ? event.location : null,
    calendar: typeof event.calendarTitle === 'string' ? event.calendarTitle : '',
    color: calendarColor(event),
    isAllDay: !!event.isAllDay,
    isDeclined: !!event.isDeclined,
  }));
}
