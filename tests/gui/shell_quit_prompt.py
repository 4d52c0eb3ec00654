#!/usr/bin/env python3
"""Quitting the real quorvantile binary on the built-in scenario, under the current (virtual) X
display; above all, SIGTERM while the quit question is on screen.

The shell hides the Dock at launch and, by default, asks before restoring it on quit. A script in
the taskbar's page changes a setting and then asks the shell to quit; the quit is held and the
question "Restore macOS Dock?" comes up as a dialog on the X server. SIGTERM then ends the shell at
once with status 0, nobody having answered: the simulated Dock shows its preferences as the
scenario had them, and the shell's preference file on disk holds the changed setting and no longer
the record of the hidden Dock. Without the question (confirmation switched off), the same quit
request restores the Dock and ends the shell by itself, in the same order.

    shell_quit_prompt.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import json
import os
import plistlib
import signal
import subprocess
from shellkit import check, check_ended_in_order, finish, run_shell


OVERRIDE_STATE_KEY = "quorvantile.dock.overrideState"
SETTINGS_KEY = "quorvantile.settings"

# Sets each (path, value) in turn, reports the last answer, then asks the shell to quit.
SCRIPT_TEMPLATE = r"""
(async () => {
  const report = (message) => window.webkit.messageHandlers.qvtShell.postMessage(message);
  try {
    let updated;
    for (const [path, value] of UPDATES) updated = await window.qvt.call('settings.update', { path, value });
    report({ event: 'updated', size: updated.taskbar.size });
    window.webkit.messageHandlers.qvtShell.postMessage({ command: 'quit' });
  } catch (error) {
    report({ event: 'failed', code: String(error.code || 'script_error'), message: String(error.message || error) });
  }
})();
"""


def quitting_script(*updates):
    return SCRIPT_TEMPLATE.replace("UPDATES", json.dumps([["taskbar.size", "large"], *updates]))


def dialogs_of(pid):
    """The visible X windows of the process that are dialogs."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True).stdout.split()
    dialogs = []
    for window in found:
        kind = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"],
                              capture_output=True, text=True).stdout
        if "_NET_WM_WINDOW_TYPE_DIALOG" in kind:
            dialogs.append(window)
    return dialogs


def preferences_file(shell):
    """The shell's own preference domain as written on disk, or None before its first write."""
    try:
        with open(os.path.join(shell.preferences_dir, "com.quorvantile.macos.plist"), "rb") as f:
            return plistlib.load(f)
    except FileNotFoundError:
        return None


def check_ended_and_written(shell, status):
    check_ended_in_order(shell, status)
    check(status["dock"]["restartCount"] == 2, f"the Dock restarted once to hide and once to come back: {status['dock']}")
    written = preferences_file(shell)
    check(OVERRIDE_STATE_KEY not in written, f"the file no longer records a hidden Dock: {sorted(written)}")
    settings = json.loads(written[SETTINGS_KEY])
    check(settings["taskbar"]["size"] == "large", "the file holds the changed setting")


def signal_while_asked(shell):
    updated = shell.wait_for("the page's settings.update", lambda: shell.automation_event("updated"))
    check(updated.get("size") == "large", f"settings.update answered with the new size: {updated}")
    dock = shell.status()["taskbarRendered"].get("dockPreferences", {})
    check(dock.get("autohide") is True, f"the Dock is held: {dock}")

    reply = shell.wait_for("the quit request", lambda: shell.status().get("quitRequest"))
    check(reply == "later", f"the quit is held for the question, not answered {reply}")
    dialogs = shell.wait_for("the question on screen", lambda: dialogs_of(shell.process.pid))
    check(len(dialogs) == 1, f"one question is on screen: {dialogs}")
    # The record of the hidden Dock reaches the disk in the background while the question is up.
    shell.wait_for("the hidden Dock recorded on disk",
                   lambda: OVERRIDE_STATE_KEY in (preferences_file(shell) or {}))

    shell.process.send_signal(signal.SIGTERM)
    status = shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0, f"SIGTERM ends the shell with status 0, not {shell.process.returncode}")
    check(status.get("signal") == signal.SIGTERM and status.get("status") == 0, f"the shell saw SIGTERM: {status}")
    check("quitReply" not in shell.status(), "the unanswered question never answered the quit")
    check_ended_and_written(shell, status)


def quit_without_question(shell):
    shell.wait_for("the page's settings.update", lambda: shell.automation_event("updated"))
    status = shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.status().get("quitRequest") == "now", f"the quit goes through at once: {shell.status().get('quitRequest')}")
    check(shell.process.returncode == 0 and status.get("status") == 0, f"the shell ended with status 0: {status}")
    check("signal" not in status, "no signal ended it")
    check_ended_and_written(shell, status)


if __name__ == "__main__":
    run_shell(signal_while_asked, automation_script=quitting_script(), screenshot=False)
    run_shell(quit_without_question, automation_script=quitting_script(["dock.confirmRestoreDockOnQuit", False]),
              screenshot=False)
    finish()
