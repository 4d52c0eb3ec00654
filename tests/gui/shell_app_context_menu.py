#!/usr/bin/env python3
"""The real quorvantile binary on a scenario of two pinned applications (Safari running, Notes not),
the native menu of their taskbar buttons driven with synthetic input on the current (virtual) X
display.

A right click on Notes' button opens the application's native menu above the button, standing on
the taskbar's band (never over it), centred on the button: a new X window of the menu's size standing exactly at the frame the shell gives it. A click on
its "Unpin from taskbar" row (the second row, found from the menu's known row heights) removes the
pin: the page's buttons and "taskbar.items" show Notes gone, and the menu closes. A right click on
Safari's button opens its menu there too, and Escape typed over it closes it.

    shell_app_context_menu.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import signal
from shellkit import PAGE_HELPERS, check, finish, root_size, run_shell, viewable_windows, xdotool


SCENARIO = {
    "scenario": 1,
    "name": "Two pinned applications",
    "privacy": ["accessibility"],
    "preferences": {"com.apple.dock": {"persistent-apps": [
        {"tile-data": {"bundle-identifier": "com.apple.Safari"}},
        {"tile-data": {"bundle-identifier": "com.apple.Notes"}},
    ]}},
    "applications": [
        {"name": "Safari", "bundleIdentifier": "com.apple.Safari", "running": True, "frontmost": True,
         "iconColor": "#1A73E8",
         "windows": [{"title": "Start Page", "frame": {"x": 60, "y": 40, "width": 900, "height": 600}}]},
        {"name": "Notes", "bundleIdentifier": "com.apple.Notes", "running": False, "iconColor": "#F7C948"},
    ],
}

# Reports the application buttons once both pins show, and after every change of the taskbar's
# items the buttons and the pins "taskbar.items" answers.
BUTTONS_SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  const buttons = () => [...document.querySelectorAll('.taskbar-app')].map((node) => {
    const r = node.getBoundingClientRect();
    return { bundleId: node.dataset.bundleId, x: r.left, y: r.top, width: r.width, height: r.height };
  });
  const has = (id) => document.querySelector(`.taskbar-app[data-bundle-id="${id}"]`);
  try {
    await until('both pinned buttons', () => has('com.apple.Safari') && has('com.apple.Notes'));
    // The taskbar centres its buttons, so they move as items come and go: once it has settled,
    // every new layout is reported, and the test reads the latest.
    await taskbarSettled();
    let last = '';
    const tell = () => {
      const now = JSON.stringify(buttons());
      if (now !== last) report({ event: 'buttons', buttons: buttons() });
      last = now;
    };
    tell();
    setInterval(tell, 100);
    window.qvt.onEvent('taskbar.itemsChanged', () => {
      setTimeout(async () => {
        const items = await window.qvt.call('taskbar.items');
        report({ event: 'items', pinned: items.pinned.map((app) => app.bundleId), buttons: buttons() });
      }, 0);
    });
  } catch (error) {
    report({ event: 'failed', message: String(error.message || error) });
  }
})();
"""

MENU_WIDTH = 240
# The menu's rows and dividers from its top: 8 points of padding, 36 a row, 13 a divider.
TOP_PADDING, ROW_HEIGHT = 8, 36
MENU_MARGIN = 8


def menu_windows(before):
    return [w for w in viewable_windows() if w[2] == MENU_WIDTH and w not in before]


def expected_menu_frame(button, taskbar, screen_width, screen_height, menu_height):
    """Above the button, its bottom edge on the top of the taskbar's band, centred on the button
    within the screen's margins (X coordinates, origin top left)."""
    top_of_taskbar = screen_height - (taskbar["y"] + taskbar["height"])
    left = taskbar["x"] + button["x"] + button["width"] / 2 - MENU_WIDTH / 2
    left = min(max(left, MENU_MARGIN), screen_width - MENU_WIDTH - MENU_MARGIN)
    return left, top_of_taskbar - menu_height


def latest_button(shell, bundle_id):
    """The button of `bundle_id` where the page last laid it out."""
    reports = shell.automation_events("buttons")
    return next((b for b in reports[-1]["buttons"] if b["bundleId"] == bundle_id), None) if reports else None


def open_menu(shell, bundle_id, taskbar, width, height):
    """Right-clicks the application's button; returns the menu's X window once it stands at its frame.
    The taskbar centres its buttons, so a change of its items may move the button from under the
    pointer before the click: then the menu that opened is closed and the click made again."""
    top_of_taskbar = height - (taskbar["y"] + taskbar["height"])
    while True:
        button = shell.wait_for(f"the button of {bundle_id}", lambda: latest_button(shell, bundle_id))
        before = viewable_windows()
        x = taskbar["x"] + button["x"] + button["width"] / 2
        xdotool("mousemove", "--sync", str(int(x)), str(int(top_of_taskbar + button["y"] + button["height"] / 2)))
        xdotool("click", "3")
        menu = shell.wait_for(f"the menu of {bundle_id}", lambda: menu_windows(before))
        now = latest_button(shell, bundle_id)
        if now and abs(taskbar["x"] + now["x"] + now["width"] / 2 - x) <= now["width"] / 2:
            break
        # The keyboard goes to the window under the pointer on a bare X server.
        ox, oy, ow, oh = menu[0]
        xdotool("mousemove", "--sync", str(ox + ow // 2), str(oy + oh // 2))
        xdotool("key", "Escape")
        shell.wait_for("the menu of another button to close", lambda: not menu_windows(before))
    mh = menu[0][3]

    def at_frame():
        shown = menu_windows(before)
        ex, ey = expected_menu_frame(latest_button(shell, bundle_id), taskbar, width, height, mh)
        return shown and abs(shown[0][0] - ex) <= 1 and abs(shown[0][1] - ey) <= 1 and shown[0]
    # The menu rises into place as it fades in; it must end exactly at its frame.
    placed = shell.wait_for(f"the menu beside the button {latest_button(shell, bundle_id)}, shown at {menu[0]}",
                            at_frame)
    check(len(menu_windows(before)) == 1, "one menu window")
    return placed, before


def run(shell, width, height):
    shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    shown = shell.wait_for("the pinned buttons", lambda: shell.automation_event("buttons"))
    taskbar = shown["taskbarFrames"][0]["frame"]

    # Notes is pinned and not running: "Open", then "Unpin from taskbar".
    (mx, my, mw, mh), before = open_menu(shell, "com.apple.Notes", taskbar, width, height)
    unpin_y = my + TOP_PADDING + ROW_HEIGHT + ROW_HEIGHT // 2
    xdotool("mousemove", "--sync", str(mx + mw // 2), str(unpin_y))
    xdotool("click", "1")
    # The taskbar's items may change for other reasons first (icons arriving, the window poll): wait
    # for the answer after the one that drops Notes' pin.
    items = shell.wait_for("the pin to go", lambda: [e for e in shell.automation_events("items")
                                                     if "com.apple.Notes" not in e["pinned"]])[0]
    check(items["pinned"] == ["com.apple.Safari"], f"taskbar.items no longer pins Notes: {items['pinned']}")
    shell.wait_for("Notes' button to go", lambda: latest_button(shell, "com.apple.Notes") is None)
    check(True, "Notes' button is gone")
    shell.wait_for("the menu to close after its row ran", lambda: not menu_windows(before))

    # A second menu, on Safari's button, closes with Escape typed over it.
    (mx, my, mw, mh), before = open_menu(shell, "com.apple.Safari", taskbar, width, height)
    xdotool("mousemove", "--sync", str(mx + mw // 2), str(my + mh // 2))
    xdotool("key", "Escape")
    shell.wait_for("Escape to close the menu", lambda: not menu_windows(before))
    check(True, "Escape closed the menu")

    shell.process.send_signal(signal.SIGTERM)
    shell.wait_for("the shell to end", lambda: shell.process.poll() is not None)
    check(shell.process.returncode == 0, f"the shell ended with 0: {shell.process.returncode}")


def main():
    width, height = root_size()
    run_shell(lambda shell: run(shell, width, height), scenario=SCENARIO, automation_script=BUTTONS_SCRIPT,
              screenshot=False)
    finish()


if __name__ == "__main__":
    main()
