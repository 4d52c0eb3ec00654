#!/usr/bin/env python3
"""The real quorvantile binary on a scenario of three applications with five windows, its taskbar's
application buttons driven with synthetic input on the current (virtual) X display.

The taskbar shows the two pinned applications' windows first, then the running one that is not
pinned, one button per window with its title. A click on the button of a window in the background
brings that window's application to the front in the simulated Mac, and the page sees the window
become active; a second click minimises it, and the page sees that too. Dragging the second pinned
application's button onto the first moves its pin to the front, and the order is the same after the
shell is started again with the same preference folder.

    shell_taskbar_apps.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import json
import os
import signal
import sys
import tempfile
from shellkit import PAGE_HELPERS, Shell, center_on_screen, check, click_at, finish, root_size, xdotool


SCENARIO = {
    "scenario": 1,
    "name": "Three applications",
    "privacy": ["accessibility"],
    "preferences": {"com.apple.dock": {"persistent-apps": [
        {"tile-data": {"bundle-identifier": "com.apple.Safari"}},
        {"tile-data": {"bundle-identifier": "com.apple.Notes"}},
    ]}},
    "applications": [
        {"name": "Safari", "bundleIdentifier": "com.apple.Safari", "running": True, "frontmost": True,
         "iconColor": "#1A73E8",
         "windows": [{"title": "Start Page", "frame": {"x": 60, "y": 40, "width": 900, "height": 600}},
                     {"title": "Release Notes", "frame": {"x": 120, "y": 80, "width": 900, "height": 600}}]},
        {"name": "Notes", "bundleIdentifier": "com.apple.Notes", "running": True, "iconColor": "#F7C948",
         "windows": [{"title": "Shopping", "frame": {"x": 200, "y": 120, "width": 700, "height": 500}}]},
        {"name": "Terminal", "bundleIdentifier": "com.apple.Terminal", "running": True, "iconColor": "#2B2B2B",
         "windows": [{"title": "zsh", "frame": {"x": 300, "y": 200, "width": 700, "height": 400}},
                     {"title": "build", "frame": {"x": 340, "y": 240, "width": 700, "height": 400},
                      "minimized": True}]},
    ],
}

# Reports the buttons once the page shows five window buttons, then every change it is told.
BUTTONS_SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  const buttons = () => [...document.querySelectorAll('.taskbar-app')].map((node) => ({
    bundleId: node.dataset.bundleId, windowId: Number(node.dataset.windowId || 0), title: node.title,
    pinIndex: Number(node.dataset.pinIndex === undefined ? -1 : node.dataset.pinIndex),
    active: node.classList.contains('is-active'), minimized: node.classList.contains('is-minimized'),
    rect: rect(node) }));
  try {
    await until('five window buttons', () => document.querySelectorAll('.taskbar-window').length === 5);
    report({ event: 'buttons', buttons: buttons() });
    window.qvt.onEvent('taskbar.itemsChanged', (payload) => {
      setTimeout(() => report({ event: 'items', pinned: payload.pinned.map((app) => app.bundleId),
                                windows: payload.windows || [], buttons: buttons() }), 0);
    });
  } catch (error) {
    report({ event: 'failed', message: String(error.message || error) });
  }
})();
"""

# Reports the pinned order the restarted shell answers.
ORDER_SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  try {
    const items = await window.qvt.call('taskbar.items');
    report({ event: 'order', pinned: items.pinned.map((app) => app.bundleId) });
  } catch (error) {
    report({ event: 'failed', message: String(error.message || error) });
  }
})();
"""


def items_events(shell):
    return [e for e in shell.status().get("automation", []) if e.get("event") == "items"]


def window_of(event, window_id):
    return next((w for w in event.get("windows", []) if w["id"] == window_id), None)


def sim_window(event, window_id):
    return next((w for w in event["simulatedMac"]["windows"] if w["id"] == window_id), None)


def first_run(shell, height):
    shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    reported = shell.wait_for("the taskbar's window buttons", lambda: shell.automation_event("buttons"))
    buttons = reported["buttons"]
    taskbar = reported["taskbarFrames"][0]["frame"]
    order = [(b["bundleId"], b["title"]) for b in buttons]
    check([b["bundleId"] for b in buttons] == ["com.apple.Safari"] * 2 + ["com.apple.Notes"] + ["com.apple.Terminal"] * 2,
          f"the pinned applications' windows come first, then the running Terminal's: {order}")
    check({b["title"] for b in buttons} == {"Start Page", "Release Notes", "Shopping", "zsh", "build"},
          f"one button per window, with its title: {order}")
    check([b["title"] for b in buttons if b["active"]] == ["Start Page"], f"Safari's front window is active: {buttons}")
    check([b["title"] for b in buttons if b["minimized"]] == ["build"], f"the minimised window shows so: {buttons}")

    notes = next(b for b in buttons if b["title"] == "Shopping")
    click_at(*center_on_screen(notes["rect"], taskbar, height))
    activated = shell.wait_for("the page to see Notes come forward", lambda: next(
        (e for e in items_events(shell) if (window_of(e, notes["windowId"]) or {}).get("isActive")), None))
    check(activated["simulatedMac"]["frontmostBundleId"] == "com.apple.Notes",
          f"the simulated Mac brought Notes to the front: {activated['simulatedMac']['frontmostBundleId']}")
    check(activated["simulatedMac"]["windows"][0]["id"] == notes["windowId"], "with its window in front of all")

    click_at(*center_on_screen(notes["rect"], taskbar, height))
    minimized = shell.wait_for("the page to see the window minimised", lambda: next(
        (e for e in items_events(shell) if (window_of(e, notes["windowId"]) or {}).get("isMinimized")), None))
    check(sim_window(minimized, notes["windowId"])["minimized"], "the simulated Mac minimised the window")
    check(any(b["minimized"] and b["windowId"] == notes["windowId"] for b in minimized["buttons"]),
          "and its button shows it minimised")

    # Notes' button dragged onto Safari's first button moves its pin to the front.
    safari = buttons[0]
    start = center_on_screen(notes["rect"], taskbar, height)
    end = center_on_screen(safari["rect"], taskbar, height)
    xdotool("mousemove", "--sync", str(int(start[0])), str(int(start[1])))
    xdotool("mousedown", "1")
    xdotool("mousemove", "--sync", str(int((start[0] + end[0]) / 2)), str(int(end[1])))
    xdotool("mousemove", "--sync", str(int(end[0])), str(int(end[1])))
    xdotool("mouseup", "1")
    reordered = shell.wait_for("the pins to be reordered", lambda: next(
        (e for e in items_events(shell) if e["pinned"] == ["com.apple.Notes", "com.apple.Safari"]), None))
    check(reordered["buttons"][0]["bundleId"] == "com.apple.Notes", "Notes' button moved to the front")

    shell.process.send_signal(signal.SIGTERM)
    shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0, f"the shell ended with status 0, not {shell.process.returncode}")


def second_run(shell):
    order = shell.wait_for("the restarted shell's pins", lambda: shell.automation_event("order"))
    check(order["pinned"] == ["com.apple.Notes", "com.apple.Safari"], f"the order survived the restart: {order}")
    shell.process.send_signal(signal.SIGTERM)
    shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))


def run_in(workdir, test, **options):
    shell = Shell(sys.argv[1], workdir, screenshot=False, **options)
    try:
        test(shell)
    except BaseException:
        if shell.process.poll() is None:
            shell.process.kill()
            shell.process.wait()
        sys.stderr.write("---- quorvantile output ----\n" + shell.output())
        sys.stderr.write("---- status ----\n" + json.dumps(shell.status(), indent=2) + "\n")
        raise


def main():
    _, height = root_size()
    with tempfile.TemporaryDirectory() as workdir:
        scenario_path = os.path.join(workdir, "scenario.json")
        with open(scenario_path, "w") as f:
            json.dump(SCENARIO, f)
        scenario = ["--scenario", scenario_path]
        run_in(workdir, lambda shell: first_run(shell, height), automation_script=BUTTONS_SCRIPT,
               extra_arguments=scenario)
        os.remove(os.path.join(workdir, "status.json"))
        run_in(workdir, second_run, automation_script=ORDER_SCRIPT, extra_arguments=scenario)
    finish()


if __name__ == "__main__":
    main()
