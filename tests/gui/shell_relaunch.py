#!/usr/bin/env python3
""""Restart Taskbar" in the real quorvantile binary starts the shell again: a synthetic right click
on the taskbar's empty area opens the native menu, and a click on its "Restart Taskbar" row starts
a new process of the same program with the same arguments, which shows its taskbar and takes the
Dock over, while the old one ends with status 0. SIGTERM then ends the new one in order, the Dock
back as the scenario had it.

    shell_relaunch.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import os
import signal
from shellkit import (EMPTY_AREA_SCRIPT, bottom_panels, check, check_ended_in_order, empty_area_point, finish, taskbar_band_top,
                      root_size, run_shell, window_of_size, xdotool)

# The empty-area menu: 8 points of padding, three rows of 36, a divider of 13, then "Restart
# Taskbar" and "Quit Taskbar".
MENU_SIZE = (240, 209)
RESTART_ROW_CENTRE = 8 + 3 * 36 + 13 + 36 / 2


def is_running(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def restart_from_the_menu(shell, height):
    x, y = empty_area_point(shell, height)
    top_of_taskbar = taskbar_band_top(shell, height)
    xdotool("mousemove", "--sync", str(x), str(y))
    xdotool("click", "3")
    menu = shell.wait_for("the taskbar menu in place",
                          lambda: [w for w in window_of_size(MENU_SIZE) if abs(w[1] + w[3] - top_of_taskbar) <= 1])
    mx, my, mw, _ = menu[0]
    xdotool("mousemove", "--sync", str(int(mx + mw / 2)), str(int(my + RESTART_ROW_CENTRE)))
    xdotool("click", "1")


def run(shell, width, height):
    new_pid = None
    try:
        shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
        old_pid = shell.process.pid
        check(shell.status().get("pid") == old_pid, "the status report is the first process's")
        restart_from_the_menu(shell, height)

        shell.wait_for("the first process to end", lambda: shell.process.poll() is not None, while_running=False)
        check(shell.process.returncode == 0, f"the first process ended with 0: {shell.process.returncode}")
        status = shell.wait_for("the new process's taskbar", lambda: (
            shell.status() if shell.status().get("pid") not in (None, old_pid) and shell.status().get("taskbarRendered")
            else None), while_running=False)
        new_pid = status["pid"]
        check(is_running(new_pid) and not is_running(old_pid), f"a new process {new_pid} runs, {old_pid} is gone")
        check(len(bottom_panels(width, height)) >= 1, "the new process shows its taskbar")
        dock = status["taskbarRendered"]["dockPreferences"]
        check(dock.get("autohide") is True, f"the new process holds the Dock: {dock}")

        os.kill(new_pid, signal.SIGTERM)
        ended = shell.wait_for("the new process to end", lambda: (
            shell.status()["exit"] if shell.status().get("state") == "exited" and shell.status().get("pid") == new_pid
            else None),
            while_running=False)
        check(ended.get("status") == 0, f"the new process ended with status 0: {ended}")
        check_ended_in_order(shell, ended)
        new_pid = None
    finally:
        if new_pid and is_running(new_pid):
            os.kill(new_pid, signal.SIGKILL)


def main():
    width, height = root_size()
    run_shell(lambda shell: run(shell, width, height), automation_script=EMPTY_AREA_SCRIPT, screenshot=False)
    finish()


if __name__ == "__main__":
    main()
