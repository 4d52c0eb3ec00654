#!/usr/bin/env python3
"""The real quorvantile binary on a scenario of two applications, its window previews opened by
resting the pointer on a taskbar button on the current (virtual) X display.

With one button per application and window previews on, the pointer resting on the button of the
application with two windows opens the window-list popup above it. The popup's page shows one entry
per window with the window's title and a picture loaded through the thumbnail scheme (larger than
the 1 x 1 placeholder, in the window's size ratio), and a close button, under the application's
name; the button's tooltip is kept out of the way while the pointer rests on it. Moving the pointer
away closes the popup again. Opened a second time, a right click on the button closes it.

    shell_window_previews.py BINARY [SCREENSHOT]     (run by ctest under tests/gui/with-xvfb)

With SCREENSHOT, a picture of the open previews is written there.
"""
import os
import signal
import subprocess
import sys
from shellkit import PAGE_HELPERS, center_on_screen, check, finish, root_size, run_shell, viewable_windows, xdotool


SAFARI_WINDOWS = {"Start Page": (900, 600), "Release Notes": (1000, 500)}

SCENARIO = {
    "scenario": 1,
    "name": "Two applications",
    "privacy": ["accessibility", "screenRecording"],
    "applications": [
        {"name": "Safari", "bundleIdentifier": "com.apple.Safari", "running": True, "frontmost": True,
         "iconColor": "#1A73E8",
         "windows": [{"title": title, "frame": {"x": 60 + 60 * i, "y": 40 + 40 * i, "width": w, "height": h}}
                     for i, (title, (w, h)) in enumerate(SAFARI_WINDOWS.items())]},
        {"name": "Notes", "bundleIdentifier": "com.apple.Notes", "running": True, "iconColor": "#F7C948",
         "windows": [{"title": "Shopping", "frame": {"x": 200, "y": 120, "width": 700, "height": 500}}]},
    ],
}

# In the taskbar: one button per application and previews on, then the rectangle of Safari's button
# once it stands for both its windows. In the popup: its entries once every picture has loaded.
SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  const taskbar = async () => {
    report({ command: 'follow', window: 'taskbarAppWindows' });
    await window.qvt.call('settings.update', { path: 'taskbar.combineMode', value: 'always' });
    await window.qvt.call('settings.update', { path: 'taskbar.showWindowPreviews', value: true });
    // The button may be drawn anew as the taskbar's items change: it is looked up each time.
    const safari = () => [...document.querySelectorAll('.taskbar-app[data-bundle-id="com.apple.Safari"]')]
      .find((node) => node.dataset.windowIds.split(',').length === 2);
    const button = await until('one button for both of Safari\'s windows', safari);
    report({ event: 'button', rect: rect(button), windowIds: button.dataset.windowIds.split(',').map(Number) });
    const hovered = await until('the pointer on the button', () => {
      const node = safari();
      return node && node.matches(':hover') ? node : null;
    });
    report({ event: 'hovered', title: hovered.getAttribute('title') || '' });
  };
  const popup = async () => {
    const pictures = () => [...document.querySelectorAll('.window-preview-image')];
    const loaded = (image) => image.complete && image.naturalWidth > 1;
    await until('both pictures', () => pictures().length === 2 && pictures().every(loaded));
    const entries = [...document.querySelectorAll('.window-preview')].map((card) => {
      const image = card.querySelector('.window-preview-image');
      return { windowId: Number(card.dataset.windowId), title: card.querySelector('.window-preview-title').textContent,
               src: image.src, width: image.naturalWidth, height: image.naturalHeight };
    });
    report({ event: 'previews', entries, hasClose: Boolean(document.querySelector('.window-previews-close')),
             heading: document.querySelector('.window-previews-title').textContent });
  };
  try {
    if (window.qvt.kind === 'taskbar') await taskbar();
    if (window.qvt.kind === 'taskbarAppWindows') await popup();
  } catch (error) {
    report({ event: 'failed', message: String(error.message || error) });
  }
})();
"""


def shown_above(x, y, windows):
    """The shown windows above the point and over it, larger than a tooltip."""
    return [w for w in windows if w[1] + w[3] <= y and w[0] <= x <= w[0] + w[2] and w[2] >= 200 and w[3] >= 200]


def run(shell, height, screenshot_path):
    shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    button = shell.wait_for("Safari's button", lambda: shell.automation_event("button"))
    taskbar = button["taskbarFrames"][0]["frame"]
    x, y = center_on_screen(button["rect"], taskbar, height)
    before = set(viewable_windows())

    xdotool("mousemove", "--sync", str(int(x)), str(int(y)))
    previews = shell.wait_for("the previews to load", lambda: shell.automation_event("previews"))
    popups = shell.wait_for("the popup above the button", lambda: shown_above(x, y, set(viewable_windows()) - before))
    check(len(popups) == 1, f"one popup opened above the button: {popups}")

    entries = previews["entries"]
    check(sorted(e["windowId"] for e in entries) == sorted(button["windowIds"]), f"one entry per window: {entries}")
    check(sorted(e["title"] for e in entries) == sorted(SAFARI_WINDOWS), f"each with its window's title: {entries}")
    for entry in entries:
        check(entry["src"].startswith(f"rodorovodidodezi://window/{entry['windowId']}?"), f"from the scheme: {entry}")
        width, height_of_window = SAFARI_WINDOWS[entry["title"]]
        check(abs(entry["width"] / entry["height"] - width / height_of_window) < 0.03,
              f"a picture of the window's ratio: {entry}")
    check(previews["hasClose"], "the popup has its close button")
    check(previews["heading"] == "Safari", f"the popup is titled with the application's name: {previews}")
    hovered = shell.wait_for("the pointer on the button", lambda: shell.automation_event("hovered"))
    check(hovered["title"] == "", f"no tooltip of the button stands over the popup: {hovered}")
    if screenshot_path:
        os.makedirs(os.path.dirname(screenshot_path), exist_ok=True)
        subprocess.run(["import", "-window", "root", screenshot_path], check=True)

    # Away from the button and the popup, the popup closes by itself.
    xdotool("mousemove", "--sync", str(int(x)), "100")
    shell.wait_for("the popup to close", lambda: not set(popups) & set(viewable_windows()))
    check(True, "the popup closed once the pointer left")

    # Open again, then a right click on the button: the popup gives way to the button's menu.
    xdotool("mousemove", "--sync", str(int(x)), str(int(y)))
    popups = shell.wait_for("the popup to open again", lambda: shown_above(x, y, set(viewable_windows()) - before))
    xdotool("click", "3")
    shell.wait_for("the popup to close on the right click", lambda: not set(popups) & set(viewable_windows()))
    check(True, "a right click closed the open popup")
    xdotool("key", "Escape")

    shell.process.send_signal(signal.SIGTERM)
    shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0, f"the shell ended with status 0, not {shell.process.returncode}")


def main():
    _, height = root_size()
    screenshot_path = sys.argv[2] if len(sys.argv) > 2 else None
    run_shell(lambda shell: run(shell, height, screenshot_path), scenario=SCENARIO, automation_script=SCRIPT,
              screenshot=False)
    finish()


if __name__ == "__main__":
    main()
