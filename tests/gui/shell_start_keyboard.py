#!/usr/bin/env python3
"""The start menu takes the keyboard as it opens: the real quorvantile binary on the built-in
scenario, under the current (virtual) X display, driven by synthetic input.

A click on the taskbar's start button opens start; keys typed at once (no click into the panel)
reach its page, and its search box when the page has focused it; Escape then closes start.

    shell_start_keyboard.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
from shellkit import (PAGE_HELPERS, center_on_screen, check, click_at, end_shell, finish, root_size,
                      run_shell, window_of_size, xdotool)


SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  try {
    if (window.qvt.kind === 'taskbar') {
      const start = await until('the start button', () =>
        document.querySelector('[data-flyout="start"], .taskbar-start'));
      report({ event: 'button', rect: rect(start) });
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'follow', window: 'start' });
      return;
    }
    if (window.qvt.kind !== 'start') return;
    const typed = [];
    window.addEventListener('keydown', (event) => typed.push(event.key), true);
    report({ event: 'listening' });
    await until('the typed word', () => typed.join('').includes('notes'));
    const box = document.activeElement;
    report({ event: 'typed', keys: typed.join(''), hasFocus: document.hasFocus(),
             focused: box ? box.tagName.toLowerCase() : null, value: box && 'value' in box ? box.value : null });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""

START_SIZE = (680, 720)


def run(shell, height):
    button = shell.wait_for("the start button", lambda: shell.automation_event("button"))
    taskbar = button["taskbarFrames"][0]["frame"]
    click_at(*center_on_screen(button["rect"], taskbar, height))
    shell.wait_for("the start panel", lambda: window_of_size(START_SIZE))
    shell.wait_for("the start page to listen", lambda: shell.automation_event("listening"))

    # The pointer stays on the taskbar's button: nothing but the panel's own focus takes the keys.
    xdotool("type", "--delay", "20", "notes")
    typed = shell.wait_for("the keys in the start page", lambda: shell.automation_event("typed"))
    check(typed["hasFocus"], f"the start page has the keyboard: {typed}")
    check("notes" in typed["keys"], f"every typed key reached the page: {typed}")
    if typed["focused"] == "input":
        check(typed["value"] == "notes", f"the page's focused box holds what was typed: {typed}")

    xdotool("key", "Escape")
    shell.wait_for("Escape to close start", lambda: not window_of_size(START_SIZE))
    check(True, "Escape closed start")

    end_shell(shell)


def main():
    _, height = root_size()
    run_shell(lambda shell: run(shell, height), automation_script=SCRIPT, screenshot=False)
    finish()


if __name__ == "__main__":
    main()
