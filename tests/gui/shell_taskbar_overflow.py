#!/usr/bin/env python3
"""The real quorvantile binary's taskbar with more windows than fit, driven with synthetic input on
the current (virtual) X display.

Sixteen applications with one window each do not fit on the taskbar: the taskbar reports the window
buttons it moved into the centre overflow, and a click on the "…" button opens the overflow popup
above it (a second click closes it). A Shift-click on a window button minimises that window in the
simulated Mac and a second brings it back. The popup lists the moved windows by title; when the
buttons are combined per application everything fits and the open popup hears so
("taskbar.centerOverflowChanged"), and back apart the windows return to it. A click on a row there
brings that window's application to the front.

    shell_taskbar_overflow.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
from shellkit import (PAGE_HELPERS, center_on_screen, check, click_at, finish, root_size, run_shell, viewable_windows,
                      xdotool)


APP_COUNT = 16
SCENARIO = {
    "scenario": 1,
    "name": "Many windows",
    "privacy": ["accessibility"],
    "applications": [
        {"name": f"Editor {n:02d}", "bundleIdentifier": f"com.example.editor{n:02d}", "running": True,
         "frontmost": n == 0, "iconColor": "#2B6CB0",
         "windows": [{"title": f"Quarterly report draft {n:02d}",
                      "frame": {"x": 40 + 10 * n, "y": 40 + 10 * n, "width": 800, "height": 500}}]}
        for n in range(APP_COUNT)
    ],
}
OVERFLOW_WIDTH = 280

SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  try {
    if (window.qvt.kind === 'taskbar') {
      await taskbarSettled();
      const strip = await until('the reported overflow', () => {
        const node = document.querySelector('.taskbar-apps');
        return node && node.dataset.overflowReported ? node : null;
      });
      const visible = [...strip.querySelectorAll('.taskbar-window:not(.is-overflowed)')];
      report({ event: 'taskbar', ids: strip.dataset.overflowReported.split(','),
               visible: visible.map((node) => ({ windowId: Number(node.dataset.windowId), rect: rect(node) })),
               more: rect(document.querySelector('.taskbar-overflow-button')) });
      // The test Shift-clicks the second button twice; once it is back the popup opens with this
      // script in it.
      const target = Number(visible[1].dataset.windowId);
      // The buttons may still move as the bar settles: the test Shift-clicks where this last stood.
      tellPlaces('target', `.taskbar-window[data-window-id="${target}"]`);
      // The bar draws its buttons anew at every change of the window list; a Shift-click whose
      // press and release straddle that is no click, and the test makes it again.
      tellReleases('released', { target: `.taskbar-window[data-window-id="${target}"]`,
                                 more: '.taskbar-overflow-button' });
      let wasMinimized = false;
      let opened = false;
      window.qvt.onEvent('taskbar.itemsChanged', (payload) => {
        report({ event: 'items', windows: payload.windows || [] });
        const win = (payload.windows || []).find((w) => w.id === target);
        if (!win || opened) return;
        if (win.isMinimized) wasMinimized = true;
        else if (wasMinimized) {
          opened = true;
          window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'taskbarOverflow' });
        }
      });
      return;
    }
    if (window.qvt.kind !== 'taskbarOverflow') return;
    const list = await until('the overflow rows', () => document.querySelector('.flyout-list[data-state="loaded"]'));
    const rows = () => [...list.querySelectorAll('.overflow-row')].map((row) => ({
      id: row.dataset.id, title: row.textContent, rect: rect(row) }));
    report({ event: 'popup', ids: list.dataset.ids.split(','), rows: rows() });
    window.qvt.onEvent('taskbar.centerOverflowChanged', (payload) => report({ event: 'changed', ids: payload.ids }));
    await window.qvt.call('settings.update', { path: 'taskbar.combineButtons', value: true });
    await until('everything to fit', () => list.dataset.state === 'empty');
    report({ event: 'fits', note: list.textContent });
    await window.qvt.call('settings.update', { path: 'taskbar.combineButtons', value: false });
    await until('the windows back in the popup', () => list.dataset.state === 'loaded');
    const again = rows();
    // The list is drawn anew as the overflow changes: the test clicks the last row again if that
    // made its click miss.
    tellReleases('rowReleased', { row: `.overflow-row[data-id="${again[again.length - 1].id}"]` });
    report({ event: 'again', ids: list.dataset.ids.split(','), rows: again });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""


def events(shell, name):
    return [e for e in shell.status().get("automation", []) if e.get("event") == name]


def minimized_in_mac(shell, window_id, after):
    for event in events(shell, "items")[after:]:
        win = next((w for w in event["simulatedMac"]["windows"] if w["id"] == window_id), None)
        if win is not None:
            yield win["minimized"]


def click_with(shell, taskbar, height, button, *arguments):
    x, y = center_on_screen(button["rect"], taskbar, height)
    xdotool("mousemove", "--sync", str(int(x)), str(int(y)))
    xdotool(*arguments)


class PageClicks:
    """Clicks on one page until what they should do shows. A click is made again only once the
    page has reported its release (as `event`, see tellReleases) without a click on what it aimed
    at: the taskbar draws its buttons anew at every change of the window list, the popup its rows,
    and a press and release that straddle that are no click. Given `place` (where to click, read
    anew each time, None while there is none), a click whose release the page never reported is
    made again once the place has moved: it met whatever stood there before. A click that reached
    its node is left to take effect however slowly; each click waits until the page has answered
    every earlier one."""

    def __init__(self, shell, event):
        self.shell = shell
        self.event = event
        self.made = 0

    def releases(self):
        return self.shell.automation_events(self.event)

    def until(self, what, aim, click, shown, place=lambda: ()):
        last = [None, None]

        def attempt():
            value = shown()
            if value:
                return value
            answered = self.releases()
            where = place()
            if where is None:
                return None
            if last[0] is not None:
                if len(answered) > last[0]:
                    if answered[last[0]]["clicked"] == aim:
                        return None
                elif where == last[1]:
                    return None
                else:
                    self.made = last[0]
            if len(answered) < self.made:
                return None
            last[:] = [self.made, where]
            self.made += 1
            click(where)
            return None
        return self.shell.wait_for(what, attempt)


def overflow_popups(x):
    """The overflow popups on screen; with x, only one standing over that column."""
    return [w for w in viewable_windows() if w[2] == OVERFLOW_WIDTH and (x is None or w[0] <= x <= w[0] + w[2])]


def shift_click_until(clicks, what, taskbar, height, shown):
    """Shift-clicks the target button where the page last reported it until shown() holds."""
    shell = clicks.shell
    shell.wait_for("the target button's place", lambda: shell.automation_event("target"))
    return clicks.until(what, "target", lambda _: click_with(
        shell, taskbar, height, {"rect": shell.automation_events("target")[-1]},
        "keydown", "shift", "click", "1", "keyup", "shift"), shown)


def check_shift_clicks(clicks, reported, taskbar, height):
    shell = clicks.shell
    window_id = reported["visible"][1]["windowId"]
    seen = len(events(shell, "items"))
    shift_click_until(clicks, "Shift-click to minimise", taskbar, height,
                      lambda: True in minimized_in_mac(shell, window_id, seen))
    check(True, "a Shift-click minimised the window in the simulated Mac")
    seen = len(events(shell, "items"))
    shift_click_until(clicks, "a second Shift-click to restore", taskbar, height,
                      lambda: False in minimized_in_mac(shell, window_id, seen))
    check(True, "a second Shift-click brought it back")


def run(shell, height):
    reported = shell.wait_for("the taskbar's overflow", lambda: shell.automation_event("taskbar"))
    taskbar = reported["taskbarFrames"][0]["frame"]
    ids = reported["ids"]
    check(0 < len(ids) < APP_COUNT and all(i.startswith("window:") for i in ids),
          f"some window buttons moved into the overflow: {ids}")
    check(len(reported["visible"]) + len(ids) == APP_COUNT, f"every window is on the bar or in the overflow: {reported}")

    clicks = PageClicks(shell, "released")
    x, _ = center_on_screen(reported["more"], taskbar, height)
    click_more = lambda _: click_with(shell, taskbar, height, {"rect": reported["more"]}, "click", "1")
    placed = clicks.until("the popup above the button", "more", click_more, lambda: overflow_popups(x))
    check(placed[0][1] + placed[0][3] <= height - taskbar["height"] + 1, f"the popup stands above the taskbar: {placed}")
    clicks.until("a second click to close the popup", "more", click_more, lambda: not overflow_popups(x))
    check(True, "a second click on the button closed the popup")

    check_shift_clicks(clicks, reported, taskbar, height)

    popup = shell.wait_for("the popup's rows", lambda: shell.automation_event("popup"))
    check(popup["ids"] == ids, f"the popup lists what the taskbar moved there: {popup}")
    check(all(row["title"].startswith("Quarterly report draft") for row in popup["rows"]),
          f"by window title: {popup['rows']}")
    fits = shell.wait_for("everything to fit", lambda: shell.automation_event("fits"))
    check("Everything fits" in fits["note"], f"combined buttons fit and the popup says so: {fits}")
    check([] in [e["ids"] for e in events(shell, "changed")], "the popup heard the empty overflow")
    again = shell.wait_for("the windows back in the popup", lambda: shell.automation_event("again"))
    check(again["ids"] == ids, f"apart again, the same windows are in the overflow: {again}")

    row = again["rows"][-1]
    window_id = int(row["id"].split(":")[1])
    seen = len(events(shell, "items"))

    def row_place():
        """The row's middle in X coordinates, from where the popup stands now: it changes size
        with its contents."""
        popups = overflow_popups(None)
        if not popups:
            return None
        return (popups[0][0] + row["rect"]["x"] + row["rect"]["width"] / 2,
                popups[0][1] + row["rect"]["y"] + row["rect"]["height"] / 2)

    def brought_forward():
        return next((e for e in events(shell, "items")[seen:] if e["simulatedMac"]["windows"][0]["id"] == window_id),
                    None)
    brought = PageClicks(shell, "rowReleased").until("the row's window to come forward", "row",
                                                     lambda where: click_at(*where), brought_forward, place=row_place)
    check(brought["simulatedMac"]["frontmostBundleId"] == f"com.example.editor{window_id_index(row):02d}",
          f"its application came to the front: {brought['simulatedMac']['frontmostBundleId']}")
    shell.wait_for("the popup to close", lambda: not overflow_popups(None))


def window_id_index(row):
    return int(row["title"].rsplit(" ", 1)[1])


def main():
    _, height = root_size()
    run_shell(lambda shell: run(shell, height), scenario=SCENARIO, automation_script=SCRIPT, screenshot=False)
    finish()


if __name__ == "__main__":
    main()
