#!/usr/bin/env python3
"""The real quorvantile binary's tray popup on the built-in scenario, on the current (virtual) X
display: its hidden icons stand on a grid with room between them, the "Show in taskbar" strip is
hidden while nothing is dragged and shows while an icon is, and a real click on an icon opens that
application's tray menu beside it, as a click on a menu-bar item would. Its simulated Mac has eight
menu-bar applications, so four wait in the popup.

    shell_tray_popup.py BINARY [SCREENSHOT]      (run by ctest under tests/gui/with-xvfb)

With SCREENSHOT, a picture of the screen with the tray popup open is written there.
"""
import sys
from shellkit import (PAGE_HELPERS, check, click_at, end_shell, finish, run_shell, viewable_windows, window_of_size,
                      write_picture)

TRAY_SIZE = (160, 160)

# Eight menu-bar applications, all with their icons at once: four stand in the taskbar's tray as on
# a first run and four wait in the popup.
TRAY_APPS = [("Rectangle", "com.knollsoft.Rectangle", "#5B5B5B"), ("Dropbox", "com.getdropbox.dropbox", "#0061FF"),
             ("Amphetamine", "com.if.Amphetamine", "#F29D38"), ("Itsycal", "com.mowglii.ItsycalApp", "#E0413A"),
             ("Stats", "eu.exelban.Stats", "#30B158"), ("Maccy", "org.p0deje.Maccy", "#8E5BD9"),
             ("Bartender", "com.surteesstudios.Bartender", "#444444"), ("iStat Menus", "com.bjango.istatmenus", "#1C7CD5")]
SCENARIO = {
    "scenario": 1,
    "name": "Many menu-bar applications",
    "privacy": ["accessibility"],
    "applications": [
        {"name": "Finder", "bundleIdentifier": "com.apple.finder", "running": True, "frontmost": True,
         "iconColor": "#1E90FF"},
    ] + [
        {"name": name, "bundleIdentifier": bundle, "menuBarOnly": True, "running": True, "iconColor": colour}
        for name, bundle, colour in TRAY_APPS
    ],
}

SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  try {
    if (window.qvt.kind === 'taskbar') {
      await until('the tray', () => document.querySelector('.taskbar-tray-icons[data-state="loaded"]'));
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'tray' });
      return;
    }
    if (window.qvt.kind !== 'tray') return;
    const grid = await until('the hidden icons', () => document.querySelector('.tray-overflow[data-state="loaded"]'));
    const icons = [...grid.querySelectorAll('.tray-overflow-icon')];
    const strip = document.querySelector('.tray-show-in-taskbar');
    const stripShown = () => strip.getBoundingClientRect().height > 0;
    const idle = stripShown();
    icons[0].dispatchEvent(new DragEvent('dragstart', { dataTransfer: new DataTransfer(), bubbles: true }));
    const dragging = stripShown();
    icons[0].dispatchEvent(new DragEvent('dragend', { bubbles: true }));
    report({ event: 'popup', icons: icons.map(rect), names: icons.map((icon) => icon.getAttribute('aria-label')),
             stripIdle: idle, stripDragging: dragging, stripAfter: stripShown() });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""


def run(shell):
    popup = shell.wait_for("the tray popup's icons", lambda: shell.automation_event("popup"))
    icons = popup["icons"]
    check(len(icons) == 4, f"the scenario's hidden icons are shown: {popup}")
    gap = icons[1]["x"] - (icons[0]["x"] + icons[0]["width"])
    check(gap >= 4 and icons[0]["width"] >= 32, f"the icons stand apart on the grid: {icons}")
    check(not popup["stripIdle"] and popup["stripDragging"] and not popup["stripAfter"],
          f"the drop strip shows only while an icon is dragged: {popup}")

    window = shell.wait_for("the popup on screen", lambda: window_of_size(TRAY_SIZE))[0]
    if len(sys.argv) > 2:
        write_picture(sys.argv[2], shell)

    before = set(viewable_windows())
    icon = icons[0]
    x, y = window[0] + icon["x"] + icon["width"] / 2, window[1] + icon["y"] + icon["height"] / 2
    click_at(x, y)
    opened = shell.wait_for("the icon's menu", lambda: [w for w in set(viewable_windows()) - before
                                                          if w[2] >= 100 and w[3] >= 100])
    check(len(opened) == 1, f"one menu opened for {popup['names'][0]}: {opened}")
    menu = opened[0]
    check(abs(menu[0] + menu[2] / 2 - x) < menu[2] and abs(menu[1] + menu[3] / 2 - y) < 2 * menu[3],
          f"the menu opened beside the icon at ({x}, {y}): {menu}")

    end_shell(shell)


if __name__ == "__main__":
    run_shell(run, scenario=SCENARIO, automation_script=SCRIPT, screenshot=False)
    finish()
