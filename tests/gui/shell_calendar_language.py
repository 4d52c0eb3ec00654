#!/usr/bin/env python3
"""The calendar's day list and the language popup of the real quorvantile binary on the built-in
scenario, under the current (virtual) X display.

A script in the taskbar's page asks the shell to open the calendar. In the calendar's page it waits
for today's events and reports them: the scenario places three events on the simulated Mac's day,
which starts at this machine's date. The calendar's page then has the language popup opened; there
the script clicks the first source that is not current and waits for the list to mark it. The
taskbar's language button follows the switch, and a fresh "language.sources" names it current.
A virtual X server has one keyboard layout, so the switching is the simulated Mac's.

    shell_calendar_language.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import signal
from shellkit import PAGE_HELPERS, check, finish, run_shell


SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  const settled = (list) => list && list.dataset.state && list.dataset.state !== 'loading';
  try {
    if (window.qvt.kind === 'taskbar') {
      const name = await until('the language button', () => {
        const node = document.querySelector('.taskbar-language-name');
        return node && node.textContent ? node : null;
      });
      const before = name.textContent;
      report({ event: 'languageButton', shortName: before });
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'calendar' });
      await until('the button to follow the switch', () => name.textContent !== before);
      report({ event: 'languageButtonSwitched', shortName: name.textContent });
      return;
    }
    if (window.qvt.kind === 'calendar') {
      const list = await until('the day list', () => {
        const node = document.querySelector('.calendar-events');
        return settled(node) ? node : null;
      });
      const today = new Date();
      report({
        event: 'dayEvents',
        state: list.dataset.state,
        heading: document.querySelector('.calendar-events-heading').textContent,
        today: [today.getFullYear(), today.getMonth() + 1, today.getDate()],
        events: [...list.querySelectorAll('.calendar-event')].map((item) => ({
          title: item.querySelector('.calendar-event-title').textContent,
          detail: item.querySelector('.calendar-event-detail').textContent,
          color: item.querySelector('.calendar-event-color').style.backgroundColor,
        })),
      });
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'language' });
      return;
    }
    if (window.qvt.kind !== 'language') return;
    const list = await until('the input sources', () => {
      const node = document.querySelector('.panel-language .flyout-list');
      return node && node.dataset.state === 'loaded' ? node : null;
    });
    const rows = () => [...list.querySelectorAll('.language-row')].map((row) => ({
      id: row.dataset.sourceId, current: row.classList.contains('is-current') }));
    const before = list.dataset.current;
    report({ event: 'sources', current: before, rows: rows() });
    const target = list.querySelector('.language-row:not(.is-current)');
    const id = target.dataset.sourceId;
    target.click();
    await until('the list to mark the new source', () => list.dataset.current === id);
    const fresh = await window.qvt.call('language.sources');
    report({ event: 'switched', chosen: id, current: list.dataset.current, rows: rows(), nextReading: fresh.currentId });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""

# The built-in scenario's events on its first day, in the order the list shows them.
TODAY = [
    ("Stand-up", "Room 4", "Work", "rgb(30, 136, 229)"),
    ("Design review", None, "Work", "rgb(30, 136, 229)"),
    ("Dinner with Sam", "Luigi's", "Home", "rgb(67, 160, 71)"),
]


def no_failure(shell):
    failed = shell.automation_event("failed")
    check(failed is None, f"no page script failed: {failed}")


def check_calendar_and_language(shell):
    shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    button = shell.wait_for("the language button", lambda: shell.automation_event("languageButton")
                            or shell.automation_event("failed"))
    no_failure(shell)
    check(button.get("shortName"), f"the taskbar's language button shows a short name: {button}")

    day = shell.wait_for("today's events", lambda: shell.automation_event("dayEvents") or shell.automation_event("failed"))
    no_failure(shell)
    check(day.get("state") == "loaded" and day.get("heading") == "Today", f"the calendar lists today: {day}")
    titles = [e["title"] for e in day["events"]]
    check(titles == [t for t, *_ in TODAY], f"today's scenario events in order of start: {titles}")
    for shown, (title, location, calendar, color) in zip(day["events"], TODAY):
        for part in filter(None, (location, calendar)):
            check(part in shown["detail"], f"{title} shows {part}: {shown}")
        check(shown["color"] == color, f"{title} has its calendar's colour: {shown}")

    sources = shell.wait_for("the input sources", lambda: shell.automation_event("sources") or shell.automation_event("failed"))
    no_failure(shell)
    check(len(sources["rows"]) == 3 and sources.get("current") == "com.apple.keylayout.US",
          f"the popup lists the scenario's three sources, U.S. current: {sources}")
    check([r["id"] for r in sources["rows"] if r["current"]] == [sources["current"]], f"one row is marked: {sources}")

    switched = shell.wait_for("the switch", lambda: shell.automation_event("switched") or shell.automation_event("failed"))
    no_failure(shell)
    chosen = switched["chosen"]
    check(chosen != sources["current"] and switched.get("nextReading") == chosen,
          f"the chosen source is the current one afterwards: {switched}")
    check([r["id"] for r in switched["rows"] if r["current"]] == [chosen], f"the popup marks it alone: {switched}")

    followed = shell.wait_for("the taskbar's button", lambda: shell.automation_event("languageButtonSwitched")
                              or shell.automation_event("failed"))
    no_failure(shell)
    check(followed.get("shortName") not in (None, "", button.get("shortName")),
          f"the taskbar's button shows the new source: {button} -> {followed}")

    shell.process.send_signal(signal.SIGTERM)
    status = shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0 and status.get("status") == 0, f"the shell ended with status 0: {status}")


if __name__ == "__main__":
    run_shell(check_calendar_and_language, automation_script=SCRIPT, screenshot=False)
    finish()
