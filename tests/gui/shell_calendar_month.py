#!/usr/bin/env python3
"""The real quorvantile binary's calendar flyout changing month, on the current (virtual) X display.

The taskbar's page opens the calendar. Its page reports the month it shows, where its "Next month"
button is and the shape of today's mark (a circle, as wide as it is high). A real click on the
button shows the next month; Page Up in the day grid brings the month back, and the arrows move the
focused day on past the month's end.

    shell_calendar_month.py BINARY [SCREENSHOT]      (run by ctest under tests/gui/with-xvfb)

With SCREENSHOT, a picture of the screen with the calendar open is written there.
"""
import sys
from shellkit import PAGE_HELPERS, check, click_at, end_shell, finish, run_shell, window_of_size, write_picture

CALENDAR_SIZE = (750, 450)

SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  try {
    if (window.qvt.kind === 'taskbar') {
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'calendar' });
      return;
    }
    if (window.qvt.kind !== 'calendar') return;
    const month = await until('the month', () => document.querySelector('.calendar-month[data-month]'));
    await until('the day list', () => {
      const list = document.querySelector('.calendar-events');
      return list && list.dataset.state !== 'loading';
    });
    const today = document.querySelector('.calendar-today .calendar-day-mark');
    const first = month.dataset.month;
    report({ event: 'shown', month: first, next: rect(document.querySelector('.calendar-page-next')),
             today: rect(today), title: document.querySelector('.calendar-month-title').textContent });
    await until('the next month', () => month.dataset.month !== first);
    report({ event: 'paged', month: month.dataset.month, title: document.querySelector('.calendar-month-title').textContent });
    const key = (name) => document.querySelector('.calendar-grid [tabindex="0"]')
      .dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));
    key('PageUp');
    const back = month.dataset.month;
    for (let i = 0; i < 6; i += 1) key('ArrowDown');
    report({ event: 'keys', back, afterArrows: month.dataset.month,
             focused: document.activeElement.closest('[data-date]') ? document.activeElement.dataset.date : null });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""


def next_month(month):
    year, number = map(int, month.split("-"))
    return f"{year + number // 12}-{number % 12 + 1:02d}"


def run(shell):
    shown = shell.wait_for("the calendar", lambda: shell.automation_event("shown"))
    today = shown["today"]
    check(abs(today["width"] - today["height"]) < 0.5 and today["width"] >= 24, f"today is marked by a circle: {today}")

    calendar = shell.wait_for("the calendar on screen", lambda: window_of_size(CALENDAR_SIZE))[0]
    if len(sys.argv) > 2:
        write_picture(sys.argv[2], shell)

    button = shown["next"]
    click_at(calendar[0] + button["x"] + button["width"] / 2, calendar[1] + button["y"] + button["height"] / 2)
    paged = shell.wait_for("the next month", lambda: shell.automation_event("paged"))
    check(paged["month"] == next_month(shown["month"]), f"the button shows the next month: {shown} -> {paged}")
    check(paged["title"] != shown["title"], f"the heading names the new month: {paged}")

    keys = shell.wait_for("the keys", lambda: shell.automation_event("keys"))
    check(keys["back"] == shown["month"], f"Page Up brings the month back: {keys}")
    check(keys["afterArrows"] > shown["month"], f"six weeks down the arrows crossed into a later month: {keys}")
    check(keys["focused"] is not None, f"a day of the grid keeps the keyboard: {keys}")

    end_shell(shell)


if __name__ == "__main__":
    run_shell(run, automation_script=SCRIPT, screenshot=False)
    finish()
