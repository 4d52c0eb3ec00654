#!/usr/bin/env python3
"""The real quorvantile binary's settings window, driven with synthetic input on the current
(virtual) X display: its taskbar pins and its own title bar.

The taskbar's page opens the settings window. A click on "Remove all pins" leaves the taskbar
without pins, "Reset pins from Dock" brings back the Dock's, and "Add app…" shows the file dialog,
in which the test chooses an application on the simulated disk, which is then pinned at the end;
each time the taskbar's page hears the change ("taskbar.itemsChanged"). Then the window's own title
bar: dragging it moves the window on the X server, the zoom and minimise buttons are answered, and
the close button takes the window away.

    shell_settings_window.py BINARY [SCREENSHOT]      (run by ctest under tests/gui/with-xvfb)

With SCREENSHOT, a picture of the screen with the settings window's pins is written there.
"""
import os
import subprocess
import sys
from shellkit import PAGE_HELPERS, check, click_at, finish, png_size, run_shell, viewable_windows, xdotool


SCENARIO = {
    "scenario": 1,
    "name": "Pins",
    "privacy": ["accessibility"],
    "preferences": {"com.apple.dock": {"persistent-apps": [
        {"tile-data": {"bundle-identifier": "com.apple.Safari"}},
        {"tile-data": {"bundle-identifier": "com.apple.Notes"}},
    ]}},
    "applications": [
        {"name": "Safari", "bundleIdentifier": "com.apple.Safari", "running": True, "frontmost": True,
         "iconColor": "#1A73E8",
         "windows": [{"title": "Start Page", "frame": {"x": 60, "y": 40, "width": 900, "height": 600}}]},
        {"name": "Notes", "bundleIdentifier": "com.apple.Notes", "iconColor": "#F7C948"},
        {"name": "Spotify", "bundleIdentifier": "com.spotify.client", "iconColor": "#1DB954"},
    ],
}

SETTINGS_SIZE = (1120, 740)
DOCK_PINS = ["com.apple.Safari", "com.apple.Notes"]

# The taskbar reports every pin list it is told and opens the settings window; the settings page
# reports where its controls are and every state its title bar and pin list take.
SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  try {
    if (window.qvt.kind === 'taskbar') {
      window.qvt.onEvent('taskbar.itemsChanged', (payload) => {
        report({ event: 'items', pinned: payload.pinned.map((app) => app.bundleId) });
      });
      const panel = await until('the display number', () => document.querySelector('[data-display-id]'));
      report({ event: 'taskbar', displayId: panel.dataset.displayId });
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'settings' });
      return;
    }
    if (window.qvt.kind !== 'settings') return;
    const list = await until('the pins', () => document.querySelector('.settings-pins[data-state="loaded"]'));
    const bar = document.querySelector('.titlebar');
    // The buttons move as the list changes length, so every report says where they are.
    const controls = () => {
      const found = {};
      for (const name of ['add', 'reset', 'clear']) found[name] = rect(document.querySelector(`.settings-pin-${name}`));
      for (const name of ['minimize', 'zoom', 'close']) found[name] = rect(document.querySelector(`.titlebar-${name}`));
      found.title = rect(bar.querySelector('.titlebar-title'));
      return found;
    };
    report({ event: 'settings', pinned: list.dataset.pinned, controls: controls() });
    new MutationObserver(() => report({ event: 'titlebar', state: bar.dataset.state }))
      .observe(bar, { attributes: true, attributeFilter: ['data-state'] });
    const note = document.querySelector('.settings-pins-note');
    new MutationObserver(() => report({ event: 'pins', pinned: list.dataset.pinned, note: note.dataset.error || '',
                                        controls: controls() }))
      .observe(list, { attributes: true, attributeFilter: ['data-pinned'] });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""


def events(shell, name):
    return [e for e in shell.status().get("automation", []) if e.get("event") == name]


def settings_window():
    shown = [w for w in viewable_windows() if (w[2], w[3]) == SETTINGS_SIZE]
    return shown[0] if len(shown) == 1 else None


def click_control(window, control):
    click_at(window[0] + control["x"] + control["width"] / 2, window[1] + control["y"] + control["height"] / 2)


def pinned_event(shell, pinned, after):
    found = [e for e in events(shell, "items")[after:] if e["pinned"] == pinned]
    return found[0] if found else None


def file_dialogs():
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Choose an app to pin"],
                          capture_output=True, text=True).stdout.split()


def choose_in_file_dialog(shell, path):
    """Types the path into GTK's file dialog, once it shows, and accepts it."""
    dialog = shell.wait_for("the file dialog", file_dialogs)[0]
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", dialog],
                              capture_output=True, text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in geometry.split())
    # Without a window manager nothing gives the new dialog the keyboard; the test does, as one would.
    xdotool("mousemove", "--sync", str(int(values["X"]) + 40), str(int(values["Y"]) + 40))
    xdotool("windowfocus", "--sync", dialog)
    xdotool("key", "--clearmodifiers", "ctrl+l")
    xdotool("type", "--delay", "5", path)
    # The location entry completes the name with a "/"; Delete takes that back so the folder itself is chosen.
    xdotool("key", "Delete", "Return")
    return dialog


def controls_now(shell):
    reports = events(shell, "settings") + events(shell, "pins")
    return reports[-1]["controls"]


def check_pins(shell, window):
    seen = len(events(shell, "items"))
    click_control(window, controls_now(shell)["clear"])
    shell.wait_for("the taskbar to lose its pins", lambda: pinned_event(shell, [], seen))
    check(True, "Remove all pins left the taskbar without pins")
    shell.wait_for("the settings page to show none", lambda: events(shell, "pins") and events(shell, "pins")[-1]["pinned"] == "")

    seen = len(events(shell, "items"))
    click_control(window, controls_now(shell)["reset"])
    shell.wait_for("the Dock's pins", lambda: pinned_event(shell, DOCK_PINS, seen))
    check(True, "Reset pins from Dock pinned the Dock's applications")
    shell.wait_for("the settings page to show them", lambda: events(shell, "pins")[-1]["pinned"] == ",".join(DOCK_PINS))

    seen = len(events(shell, "items"))
    click_control(window, controls_now(shell)["add"])
    root = shell.status()["simulatedDiskRoot"]
    dialog = choose_in_file_dialog(shell, root + "/Applications/Spotify.app")
    with_spotify = DOCK_PINS + ["com.spotify.client"]
    shell.wait_for("the chosen application's pin", lambda: pinned_event(shell, with_spotify, seen))
    check(True, "Add app… pinned the application chosen in the file dialog, at the end")
    check(dialog not in file_dialogs(), "and the file dialog went away")
    pins = shell.wait_for("the settings page's list", lambda: next(
        (e for e in events(shell, "pins") if e["pinned"] == ",".join(with_spotify)), None))
    check(pins["note"] == "", f"the settings page lists the new pin without an error: {pins}")
    if len(sys.argv) > 2:
        os.makedirs(os.path.dirname(sys.argv[2]) or ".", exist_ok=True)
        xdotool("mousemove", "--sync", "10", "10")  # no hover highlight in the picture
        subprocess.run(["import", "-window", "root", sys.argv[2]], check=True)
        check(png_size(sys.argv[2])[0] > 0, "the screenshot of the settings window was written")


def titlebar_states(shell):
    return [e.get("state") for e in events(shell, "titlebar")]


def check_title_bar(shell, window):
    controls = controls_now(shell)
    title = controls["title"]
    start = (window[0] + title["x"] + 100, window[1] + title["y"] + title["height"] / 2)
    xdotool("mousemove", "--sync", str(int(start[0])), str(int(start[1])))
    xdotool("mousedown", "1")
    shell.wait_for("the drag to start", lambda: "dragging" in titlebar_states(shell))
    xdotool("mousemove", "--sync", str(int(start[0] + 60)), str(int(start[1] + 30)))
    xdotool("mousemove", "--sync", str(int(start[0] + 150)), str(int(start[1] + 90)))
    xdotool("mouseup", "1")
    moved = shell.wait_for("the window to move", lambda: (settings_window() or window)[:2] != window[:2]
                           and settings_window())
    check(abs(moved[0] - window[0] - 150) <= 8 and abs(moved[1] - window[1] - 90) <= 8,
          f"dragging the title bar moved the window with the pointer: {window} -> {moved}")

    click_control(moved, controls["zoom"])
    shell.wait_for("the zoom's answer", lambda: "toggled" in titlebar_states(shell))
    check(True, "the zoom button was answered")
    click_control(moved, controls["minimize"])
    shell.wait_for("the minimise's answer", lambda: "minimized" in titlebar_states(shell))
    check(True, "the minimise button was answered")
    shell.wait_for("the window after minimising", settings_window)
    click_control(settings_window(), controls["close"])
    shell.wait_for("the settings window to close", lambda: settings_window() is None)
    check(True, "the close button took the settings window away")


def run(shell):
    taskbar = shell.wait_for("the taskbar's display", lambda: shell.automation_event("taskbar"))
    check(taskbar["displayId"] not in ("", None), f"the taskbar page knows its display: {taskbar}")
    settings = shell.wait_for("the settings page", lambda: shell.automation_event("settings"))
    check(settings["pinned"] == ",".join(DOCK_PINS), f"the settings page lists the Dock's pins: {settings}")
    window = shell.wait_for("the settings window on screen", settings_window)
    check_pins(shell, window)
    check_title_bar(shell, settings_window())


def main():
    run_shell(run, scenario=SCENARIO, automation_script=SCRIPT, screenshot=False)
    finish()


if __name__ == "__main__":
    main()
