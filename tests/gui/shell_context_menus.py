#!/usr/bin/env python3
"""The real quorvantile binary on the built-in scenario: a synthetic right click on the taskbar's
empty area opens the native taskbar menu beside it (a new X window of the menu's size, 240 x 209
points for the six entries of the empty-area menu, standing on the taskbar's band above the click,
never over the band), and Escape typed over it closes it again. The shell starts without complaining about missing backdrop pictures.

    shell_context_menus.py BINARY [SCREENSHOT]     (run by ctest under tests/gui/with-xvfb)

With SCREENSHOT, a picture of the open menu over the taskbar is written there.
"""
import signal
import sys
from shellkit import (EMPTY_AREA_SCRIPT, check, empty_area_point, finish, root_size, run_shell, taskbar_band_top,
                      viewable_windows, window_of_size, write_picture, xdotool)


MENU_SIZE = (240, 209)


def run(shell, width, height, screenshot_path):
    shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    x, y = empty_area_point(shell, height)
    top_of_taskbar = taskbar_band_top(shell, height)
    before = viewable_windows()

    xdotool("mousemove", "--sync", str(x), str(y))
    xdotool("click", "3")
    menu = shell.wait_for("the taskbar menu", lambda: [w for w in window_of_size(MENU_SIZE) if w not in before])
    # It fades in rising 10 points to end with its bottom edge on the top of the taskbar's band.
    menu = shell.wait_for(f"the menu's bottom edge on the band ({top_of_taskbar}), shown at {menu}",
                          lambda: [w for w in window_of_size(MENU_SIZE) if abs(w[1] + w[3] - top_of_taskbar) <= 1])
    check(len(window_of_size(MENU_SIZE)) == 1, f"the menu stays open: {[w for w in viewable_windows() if w not in before]}")
    mx, my, mw, mh = menu[0]
    check(abs((mx + mw / 2) - x) <= 1 or mx == width - mw - 8 or mx == 8, f"the menu is centred on the click: {menu}")

    if screenshot_path:
        write_picture(screenshot_path, shell)

    # The keyboard goes to the window under the pointer on a bare X server.
    xdotool("mousemove", "--sync", str(mx + mw // 2), str(my + mh // 2))
    xdotool("key", "Escape")
    shell.wait_for("Escape to close the menu", lambda: not window_of_size(MENU_SIZE))
    check(True, "Escape closed the menu")

    output = shell.output()
    check("background image missing" not in output, "the backdrop pictures were found")
    shell.process.send_signal(signal.SIGTERM)
    shell.wait_for("the shell to end", lambda: shell.process.poll() is not None)
    check(shell.process.returncode == 0, f"the shell ended with 0: {shell.process.returncode}")


def main():
    width, height = root_size()
    screenshot_path = sys.argv[2] if len(sys.argv) > 2 else None
    run_shell(lambda shell: run(shell, width, height, screenshot_path),
              automation_script=EMPTY_AREA_SCRIPT, screenshot=False)
    finish()


if __name__ == "__main__":
    main()
