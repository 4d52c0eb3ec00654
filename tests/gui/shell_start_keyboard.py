#!/usr/bin/env python3
"""The start menu takes the keyboard as it opens: the real quorvantile binary on the built-in
scenario, under the current (virtual) X display, driven by synthetic input.

A click on the taskbar's start button opens start; keys typed at once (no click into the panel)
reach its search box; Escape then closes start. So three times: right after start-up, before the
shell has made start's panel ahead; once that panel's page has loaded (the shell logs it), so the
opening shows the page made ahead; and at once after that, when the next one may still be loading.

    shell_start_keyboard.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
from shellkit import (PAGE_HELPERS, center_on_screen, check, click_until, end_shell, finish, latest, root_size,
                      run_shell, window_of_size, xdotool)


SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  try {
    if (window.qvt.kind === 'taskbar') {
      await until('the start button', () => document.querySelector('[data-flyout="start"], .taskbar-start'));
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'follow', window: 'start' });
      // The centred buttons move as the taskbar's settings and items arrive.
      await taskbarSettled();
      tellPlaces('button', '[data-flyout="start"], .taskbar-start');
      // A click right after a flyout's close is taken for the click that closed it and ignored;
      // the test clicks again only once the taskbar would open start.
      const { REOPEN_GUARD_MS } = await import('./js/flyoutToggle.js');
      window.addEventListener('qvt:event', (event) => {
        const { type, payload } = event.detail || {};
        if (type !== 'window.close' || !payload || payload.window !== 'start') return;
        setTimeout(() => report({ event: 'reopenable' }), REOPEN_GUARD_MS);
      });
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


def open_and_type(shell, height, opening):
    """Opens start with its taskbar button and types into it as soon as its page listens; Escape
    then closes it. The `opening`-th time start opens in this run."""
    def place():
        button = latest(shell, "the start button", "button")
        return center_on_screen(button, button["taskbarFrames"][0]["frame"], height)
    shell.wait_for("the taskbar to open start again",
                   lambda: len(shell.automation_events("reopenable")) >= opening - 1)
    click_until(shell, "the start panel", place, lambda: window_of_size(START_SIZE))
    shell.wait_for("the start page to listen", lambda: len(shell.automation_events("listening")) >= opening)

    # The pointer stays on the taskbar's button: nothing but the panel's own focus takes the keys.
    xdotool("type", "--delay", "20", "notes")
    typed = shell.wait_for("the keys in the start page",
                           lambda: shell.automation_events("typed")[opening - 1:])[0]
    check(typed["hasFocus"], f"the start page has the keyboard (opening {opening}): {typed}")
    check("notes" in typed["keys"], f"every typed key reached the page (opening {opening}): {typed}")
    check(typed["focused"] == "input" and typed["value"] == "notes",
          f"the search box has the keyboard and holds what was typed (opening {opening}): {typed}")

    xdotool("key", "Escape")
    shell.wait_for("Escape to close start", lambda: not window_of_size(START_SIZE))
    check(True, f"Escape closed start (opening {opening})")


PREPARED_LINE = "start made ahead, its page loaded"


def run(shell, height):
    open_and_type(shell, height, 1)
    shell.wait_for("start's panel made ahead", lambda: PREPARED_LINE in shell.output())
    open_and_type(shell, height, 2)
    open_and_type(shell, height, 3)
    end_shell(shell)


def main():
    _, height = root_size()
    run_shell(lambda shell: run(shell, height), automation_script=SCRIPT, screenshot=False,
              extra_arguments=("--log-level", "debug"))
    finish()


if __name__ == "__main__":
    main()
