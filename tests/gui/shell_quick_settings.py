#!/usr/bin/env python3
"""The quick-settings flyout of the real quorvantile binary, under the current (virtual) X display.

A script in the taskbar's page asks the shell to open the quick-settings flyout; in the flyout's
page the same script waits for the first reading, moves the volume slider to 23 % as the user would
(input, then change when the slider is let go), and waits for the flyout to show what the native
side answered. The simulated Mac's volume has changed (the shell's own report), the next
"quickSettings.state" reading shows it, and a picture of the screen with the open flyout is written.
Every tile's text fits it, the content reaches the panel's foot, and the Settings button brings the
settings window and closes the flyout.

    shell_quick_settings.py BINARY [SCREENSHOT]      (run by ctest under tests/gui/with-xvfb)
"""
import os
import signal
import subprocess
import sys
from shellkit import PAGE_HELPERS, check, finish, png_size, run_shell, window_of_size, xdotool


SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  try {
    if (window.qvt.kind === 'taskbar') {
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'quickSettings' });
      return;
    }
    if (window.qvt.kind !== 'quickSettings') return;
    const slider = await until('the volume slider', () => {
      const input = document.querySelector('input[name="volume"]');
      return input && !input.disabled ? input : null;
    });
    const panel = document.querySelector('.panel-quickSettings');
    report({ event: 'flyoutShown', volume: Number(slider.value), tiles: document.querySelectorAll('.qs-tile').length });
    slider.value = '23';
    slider.dispatchEvent(new Event('input', { bubbles: true }));
    slider.dispatchEvent(new Event('change', { bubbles: true }));
    await until('the answered reading', () => panel.dataset.volume === '23');
    const next = await window.qvt.call('quickSettings.state');
    report({ event: 'volumeMoved', shown: panel.dataset.volume, nextReading: next.volume,
             label: document.querySelector('.qs-slider-value').textContent });
    // Every tile's text fits, the tiles carry their icons and states, and the content fills the panel.
    const tiles = [...document.querySelectorAll('.qs-tile')].map((tile) => ({
      key: tile.dataset.key, pressed: tile.getAttribute('aria-pressed'), icon: Boolean(tile.querySelector('svg')),
      fits: [...tile.querySelectorAll('.qs-tile-label')].every((label) => label.scrollWidth <= label.clientWidth)
        && tile.getBoundingClientRect().right <= panel.getBoundingClientRect().right }));
    const last = document.querySelector('.qs-footer').getBoundingClientRect();
    report({ event: 'layout', tiles, footerBottom: last.bottom, panelBottom: panel.getBoundingClientRect().bottom,
             readings: document.querySelectorAll('.qs-reading').length });
    // The test moves the pointer over the flyout once it has its picture.
    await new Promise((resolve) => document.addEventListener('mousemove', resolve, { once: true }));
    document.querySelector('.qs-open-settings').click();
  } catch (error) {
    report({ event: 'failed', code: String(error.code || 'script_error'), message: String(error.message || error) });
  }
})();
"""


def move_the_volume_slider(shell):
    shown = shell.wait_for("the flyout's first reading", lambda: shell.automation_event("flyoutShown"))
    check(shown.get("volume") == 50, f"the slider shows the simulated Mac's volume: {shown}")
    check(shown.get("tiles") == 4, f"the four tiles are shown: {shown}")
    check(abs(shown["simulatedMac"]["volume"] - 50) < 0.01, f"the simulated Mac starts at 50 %: {shown}")

    moved = shell.wait_for("the slider's change", lambda: shell.automation_event("volumeMoved"))
    check(abs(moved["simulatedMac"]["volume"] - 23) < 0.01, f"the simulated Mac's volume changed: {moved}")
    check(moved.get("shown") == "23" and moved.get("label") == "23%", f"the flyout shows the answer: {moved}")
    check(abs(moved.get("nextReading") - 23) < 0.01, f"the next reading shows the new volume: {moved}")
    check(not moved["simulatedMac"]["isAsleep"], "nothing put the simulated Mac to sleep")

    if len(sys.argv) > 2:
        os.makedirs(os.path.dirname(sys.argv[2]) or ".", exist_ok=True)
        subprocess.run(["import", "-window", "root", sys.argv[2]], check=True)
        width, height = png_size(sys.argv[2])
        check(width > 0 and height > 0, "the screenshot of the open flyout was written")

    layout = shell.wait_for("the layout", lambda: shell.automation_event("layout"))
    for tile in layout["tiles"]:
        check(tile["fits"] and tile["icon"] and tile["pressed"] in ("true", "false"),
              f"the tile fits, with its icon and toggle state: {tile}")
    check(abs(layout["footerBottom"] - layout["panelBottom"]) <= 2, f"the content fills the panel to its foot: {layout}")
    check(layout["readings"] == 6, f"the six readings are shown: {layout}")

    # Its Settings button brings the settings window and closes the flyout.
    flyout = window_of_size((420, 720))[0]
    xdotool("mousemove", "--sync", str(flyout[0] + 200), str(flyout[1] + 200))
    shell.wait_for("the settings window", lambda: window_of_size((1120, 740)))
    shell.wait_for("the flyout to close", lambda: not window_of_size((420, 720)))
    check(True, "the Settings button opened the settings window and closed the flyout")

    shell.process.send_signal(signal.SIGTERM)
    status = shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0 and status.get("status") == 0, f"the shell ended with status 0: {status}")


if __name__ == "__main__":
    run_shell(move_the_volume_slider, automation_script=SCRIPT, screenshot=False)
    finish()
