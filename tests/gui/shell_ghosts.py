#!/usr/bin/env python3
"""A panel that changed draws exactly what a fresh panel in the same state draws: nothing of its
earlier content stays behind. The real quorvantile binary on the built-in scenario, under the
current (virtual) X display, which has no compositor and renders web views in software.

The notifications panel opens with the scenario's notifications and "Clear all" empties it; its
picture is taken once the screen has settled. A click on the bare desktop closes the panel and a
fresh one opens, which shows the same empty state from the start; the two pictures must agree.

    shell_ghosts.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import os
import tempfile
from shellkit import (PAGE_HELPERS, assert_same_picture, check, click_at, end_shell, finish, root_size,
                      run_shell, settled_picture, viewable_windows)


SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  const clearButton = () => [...document.querySelectorAll('button')].find(
    (button) => /clear all/i.test(`${button.textContent} ${button.getAttribute('aria-label') || ''}`));
  try {
    if (window.qvt.kind === 'taskbar') {
      const open = () => window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'notifications' });
      // Once the cleared panel has closed, a fresh one opens.
      let reopened = false;
      window.qvt.onEvent('window.close', (payload) => {
        if (payload.window !== 'notifications' || reopened) return;
        reopened = true;
        open();
      });
      open();
      return;
    }
    if (window.qvt.kind !== 'notifications') return;
    if (!window.localStorage.getItem('qvt-test-cleared')) {
      const clear = await until('the notifications', () => {
        const button = clearButton();
        return button && !button.disabled && document.querySelector('.notification') ? button : null;
      });
      window.localStorage.setItem('qvt-test-cleared', 'yes');
      clear.click();
      await until('the list to empty', () => !document.querySelector('.notification'));
      report({ event: 'cleared' });
      return;
    }
    await until('the empty state', () => {
      const button = clearButton();
      return (!button || button.disabled) && !document.querySelector('.notification');
    });
    report({ event: 'fresh' });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""

# The notifications panel: the full height above the 48-point band at the right edge, 380 wide.
PANEL_WIDTH = 380


def notifications_window(width):
    return [w for w in viewable_windows() if w[2] == PANEL_WIDTH and w[0] + w[2] == width]


def run(shell, width, height, pictures):
    shell.wait_for("the list to be cleared", lambda: shell.automation_event("cleared"))
    region = shell.wait_for("the notifications panel", lambda: notifications_window(width))[0]
    changed = settled_picture(shell, region, os.path.join(pictures, "cleared.png"))

    click_at(width / 3, height / 3)
    shell.wait_for("a fresh panel's empty state", lambda: shell.automation_event("fresh"))
    fresh_region = shell.wait_for("the fresh panel", lambda: notifications_window(width))[0]
    check(fresh_region == region, f"the fresh panel stands where the first stood: {fresh_region} {region}")
    fresh = settled_picture(shell, fresh_region, os.path.join(pictures, "fresh.png"))
    assert_same_picture(changed, fresh, "the cleared panel against a fresh one")

    end_shell(shell)


def main():
    width, height = root_size()
    with tempfile.TemporaryDirectory() as pictures:
        run_shell(lambda shell: run(shell, width, height, pictures), automation_script=SCRIPT, screenshot=False)
    finish()


if __name__ == "__main__":
    main()
