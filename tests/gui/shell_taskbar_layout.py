#!/usr/bin/env python3
"""The taskbar's layout in the real quorvantile binary on the built-in scenario, under the current
(virtual) X display, as its settings change.

A script in the taskbar's page waits for the settings and the application buttons, measures the
bar, then changes the settings through "settings.update" one at a time (one button per
application, the three sizes, the left alignment, back to the centre) and measures again after
each. At every step: no text stands in the taskbar outside a control, no control is cut by the
bar's edges, the buttons never run under the tray, and they are centred on the bar within a few
pixels when the alignment is "center" and there is room (at its left end when it is "left").

    shell_taskbar_layout.py BINARY [SCREENSHOT]     (run by ctest under tests/gui/with-xvfb)

With SCREENSHOT, a picture of the screen with the taskbar centred, every application icon loaded,
is written there.
"""
import os
import sys
from shellkit import PAGE_HELPERS, check, finish, run_shell, screenshot


SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  try {
    if (window.qvt.kind !== 'taskbar') return;
    const panel = await until('the settings', () => {
      const node = document.querySelector('.panel-taskbar');
      return node && node.dataset.settings === 'loaded' ? node : null;
    });
    await until('the application buttons', () => document.querySelector('.taskbar-apps').dataset.state === 'loaded');
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const shown = (node) => node.getClientRects().length > 0 && getComputedStyle(node).visibility !== 'hidden';
    const measure = (step) => {
      const bar = panel.getBoundingClientRect();
      const centre = document.querySelector('.taskbar-center').getBoundingClientRect();
      const end = document.querySelector('.taskbar-end').getBoundingClientRect();
      const stray = [];
      const walker = document.createTreeWalker(panel, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (node.textContent.trim() && !node.parentElement.closest('button') && shown(node.parentElement)) {
          stray.push(node.textContent.trim());
        }
      }
      const clipped = [...panel.querySelectorAll('button')].filter(shown).filter((button) => {
        const r = button.getBoundingClientRect();
        return r.top < bar.top - 0.5 || r.bottom > bar.bottom + 0.5 || button.scrollHeight > button.clientHeight + 1;
      }).map((button) => button.className);
      report({ event: 'layout', step, barWidth: bar.width, barHeight: bar.height, centreLeft: centre.left,
               centreWidth: centre.width, endLeft: end.left, endWidth: end.width, stray, clipped, alignment: panel.dataset.alignment, size: panel.dataset.size });
    };
    await frame();
    measure('default');
    const heights = { small: 40, medium: 48, large: 56 };
    for (const [key, value] of [['combineMode', 'always'], ['size', 'small'], ['size', 'large'], ['alignment', 'left'],
                                ['size', 'medium'], ['alignment', 'center']]) {
      await window.qvt.call('settings.update', { path: `taskbar.${key}`, value });
      await until(`the bar to take ${key} ${value}`, () => panel.dataset[key] === value
        && Math.abs(window.innerHeight - heights[panel.dataset.size]) < 1.5);
      await frame();
      measure(`${key}=${value}`);
    }
    await until('every application icon', () => [...document.querySelectorAll('.taskbar-app-icon')]
      .every((image) => image.complete && image.naturalWidth > 0));
    report({ event: 'iconsLoaded' });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""

STEPS = ["default", "combineMode=always", "size=small", "size=large", "alignment=left", "size=medium",
         "alignment=center"]


def run(shell, screenshot_path):
    shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    shell.wait_for("every step", lambda: len(shell.automation_events("layout")) == len(STEPS)
                   or shell.automation_event("failed"))
    layouts = {entry["step"]: entry for entry in shell.automation_events("layout")}
    for step in STEPS:
        layout = layouts[step]
        check(not layout["stray"], f"{step}: no text outside a control: {layout['stray']}")
        check(not layout["clipped"], f"{step}: no control cut by the bar: {layout['clipped']}")
        middle = layout["centreLeft"] + layout["centreWidth"] / 2
        fits_centred = layout["centreWidth"] + 2 * layout["endWidth"] <= layout["barWidth"]
        check(layout["centreLeft"] + layout["centreWidth"] <= layout["endLeft"] + 1,
              f"{step}: the buttons never run under the tray: {layout}")
        if layout["alignment"] == "left":
            check(layout["centreLeft"] <= 8, f"{step}: the buttons start at the left: {layout['centreLeft']}")
        elif fits_centred:
            check(abs(middle - layout["barWidth"] / 2) <= 3,
                  f"{step}: the buttons are centred: middle {middle} of {layout['barWidth']}")
        else:
            check(layout["centreLeft"] >= 0, f"{step}: a crowded bar keeps its buttons on it: {layout}")
    for step in ("combineMode=always", "size=small", "size=large", "alignment=center"):
        check(layouts[step]["centreWidth"] + 2 * layouts[step]["endWidth"] <= layouts[step]["barWidth"],
              f"{step}: one button per application leaves room to centre: {layouts[step]}")
    check(layouts["size=small"]["barHeight"] < layouts["size=medium"]["barHeight"] < layouts["size=large"]["barHeight"],
          f"the three sizes differ: {[layouts[s]['barHeight'] for s in ('size=small', 'size=medium', 'size=large')]}")
    shell.wait_for("every application icon", lambda: shell.automation_event("iconsLoaded"))
    if screenshot_path:
        os.makedirs(os.path.dirname(screenshot_path) or ".", exist_ok=True)
        screenshot(os.path.dirname(screenshot_path) or ".", os.path.basename(screenshot_path))


def main():
    screenshot_path = sys.argv[2] if len(sys.argv) > 2 else None
    run_shell(lambda shell: run(shell, screenshot_path), automation_script=SCRIPT, screenshot=False)
    finish()


if __name__ == "__main__":
    main()
