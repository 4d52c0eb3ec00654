#!/usr/bin/env python3
"""The real quorvantile binary on the built-in scenario, its flyouts driven with synthetic input on
the current (virtual) X display.

A click on the taskbar's start button opens the start panel at its frame above the taskbar; once its
grace period is over, a click on the bare desktop (another application, as far as the shell knows)
closes it, and the taskbar's page hears "window.close". A click on the search button opens search,
and Escape typed into it closes it. The X server's own window list is the judge of what is shown.

    shell_flyouts.py BINARY [SCREENSHOT_DIR]     (run by ctest under tests/gui/with-xvfb)

With SCREENSHOT_DIR, a picture of the start menu open over the taskbar is written there
(start-menu.png), once its lists and every icon in them have loaded.
"""
import os
import sys
import time
from shellkit import (PAGE_HELPERS, center_on_screen, check, click_at, click_until, finish, latest, root_size,
                      run_shell, window_of_size, write_picture, xdotool)


BUTTONS_SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  if (window.qvt.kind === 'start') {
    try {
      await until('the start lists', () => ['.start-pinned', '.start-recommended'].every((selector) => {
        const list = document.querySelector(selector);
        return list && (list.closest('[hidden]') || (list.dataset.state && list.dataset.state !== 'loading'));
      }) && [...document.images].every((image) => image.complete));
      report({ event: 'startLoaded' });
    } catch (error) {
      report({ event: 'failed', page: 'start', message: String(error.message || error) });
    }
    return;
  }
  if (window.qvt.kind !== 'taskbar') return;
  window.webkit.messageHandlers.qvtShell.postMessage({ command: 'follow', window: 'start' });
  window.qvt.onEvent('window.close', (payload) => report({ event: 'closed', window: payload.window }));
  // The centred buttons move as the taskbar's settings and items arrive.
  await taskbarSettled();
  tellPlaces('buttons', { start: '.taskbar-start', search: '.taskbar-search', calendar: '.taskbar-calendar' });
})();
"""

# Start, search and calendar at their default sizes on a 1920 x 1080 screen with a 48-point taskbar.
START_SIZE = (680, 720)
SEARCH_SIZE = (750, 550)
CALENDAR_SIZE = (750, 450)


def closed_windows(shell):
    return [e.get("window") for e in shell.status().get("automation", []) if e.get("event") == "closed"]


def escape_until_closed(size):
    """A condition for wait_for: true once no window of `size` shows, typing Escape (at most twice a
    second) until then."""
    last_press = [0.0]

    def closed():
        if not window_of_size(size):
            return True
        if time.monotonic() - last_press[0] > 0.5:
            xdotool("key", "Escape")
            last_press[0] = time.monotonic()
        return False
    return closed


def run(shell, width, height, screenshot_dir):
    shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    buttons = lambda: latest(shell, "the taskbar's buttons", "buttons")
    taskbar = buttons()["taskbarFrames"][0]["frame"]
    band = taskbar["height"]

    # Start opens at its frame on top of the taskbar band, at the screen's left edge.
    at = lambda name: lambda: center_on_screen(buttons()[name], taskbar, height)
    start = click_until(shell, "the start panel", at("start"), lambda: window_of_size(START_SIZE))
    check(start[0][:2] == (0, height - band - START_SIZE[1]), f"start stands on the taskbar at the left: {start}")
    opened_at = time.monotonic()
    if screenshot_dir:
        shell.wait_for("the start page's lists", lambda: shell.automation_event("startLoaded"))
        write_picture(os.path.join(screenshot_dir, "start-menu.png"), shell)

    # A click elsewhere within the grace period leaves it open; afterwards it closes it.
    shell.wait_for("the start panel's grace period", lambda: time.monotonic() - opened_at > 1.2)
    click_at(width / 2, height / 3)
    shell.wait_for("start to close on a desktop click", lambda: not window_of_size(START_SIZE))
    check(True, "a click on the desktop closed start")
    shell.wait_for("the taskbar's page to hear of it", lambda: "start" in closed_windows(shell))

    # Search opens centred above the band; Escape in its page closes it.
    search = click_until(shell, "the search panel", at("search"), lambda: window_of_size(SEARCH_SIZE))
    check(search[0][1] == height - band - SEARCH_SIZE[1], f"search stands on the taskbar: {search}")
    # The panel's page may still be loading when it first shows; Escape is typed again until the
    # page has taken the keyboard and closed the panel.
    shell.wait_for("Escape to close search", escape_until_closed(SEARCH_SIZE))
    shell.wait_for("the taskbar's page to hear search close", lambda: "search" in closed_windows(shell))

    # The clock opens the calendar on top of it, kept on the screen: at the right edge, on the band.
    click_at(*center_on_screen(buttons()["calendar"], taskbar, height))
    on_clock = (width - CALENDAR_SIZE[0], height - band - CALENDAR_SIZE[1])
    calendar = shell.wait_for("the calendar at its clock",
                              lambda: [w for w in window_of_size(CALENDAR_SIZE) if w[:2] == on_clock])
    check(len(calendar) == 1, f"the calendar stands on the clock at the right edge: {calendar}")


def main():
    width, height = root_size()
    screenshot_dir = sys.argv[2] if len(sys.argv) > 2 else None
    run_shell(lambda shell: run(shell, width, height, screenshot_dir),
              automation_script=BUTTONS_SCRIPT, screenshot=False)
    finish()


if __name__ == "__main__":
    main()
