#!/usr/bin/env python3
"""The tray of the real quorvantile binary on the built-in scenario, under the current (virtual) X
display.

The taskbar's page waits for the tray's icons and reports them: the scenario's menu-bar applications
with an icon of their own, the first four by name on the taskbar. It then has the tray popup opened,
whose page reports the rest and drops its first icon on the "Show in taskbar" strip, as a drag from
the popup would. The taskbar's tray follows: the moved icon is shown last on the taskbar. After
SIGTERM the stored layout in the shell's preference file says the same. A second run on the same
preferences, whose scenario draws two of the icons late, shows that layout again and keeps it.

    shell_tray.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import json
import os
import plistlib
import signal
import sys
from shellkit import PAGE_HELPERS, Shell, check, finish, run_shell


# The built-in scenario's menu-bar applications with icons, by name; "Sync Agent" has none.
VISIBLE = ["com.if.Amphetamine", "com.getdropbox.dropbox", "com.mowglii.ItsycalApp", "org.p0deje.Maccy"]
OVERFLOW = ["com.knollsoft.Rectangle", "eu.exelban.Stats"]

# Until the late icons have landed the tray shows what it has, so the pages wait for the whole tray.
SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  const ids = (root, selector) => [...root.querySelectorAll(selector)].map((icon) => icon.dataset.bundleId);
  const VISIBLE = """ + json.dumps(VISIBLE) + r""";
  const OVERFLOW = """ + json.dumps(OVERFLOW) + r""";
  const showing = (root, selector, expected) => ids(root, selector).join() === expected.join();
  try {
    if (window.qvt.kind === 'taskbar') {
      const strip = await until('the tray icons', () => {
        const node = document.querySelector('.taskbar-tray-icons');
        return node && showing(node, '.tray-icon', VISIBLE) ? node : null;
      });
      const images = [...strip.querySelectorAll('img')];
      await until('the icons to be drawn', () => images.every((image) => image.complete && image.naturalWidth > 0));
      report({
        event: 'trayIcons',
        ids: ids(strip, '.tray-icon'),
        names: [...strip.querySelectorAll('.tray-icon')].map((icon) => icon.title),
        sizes: images.map((image) => [image.naturalWidth, image.naturalHeight]),
      });
      const before = strip.dataset.count;
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'tray' });
      await until('the tray to take the moved icon', () => strip.dataset.count !== before);
      report({ event: 'trayIconsAfterMove', ids: ids(strip, '.tray-icon') });
      return;
    }
    if (window.qvt.kind !== 'tray') return;
    const grid = await until('the hidden icons', () => {
      const node = document.querySelector('.tray-overflow');
      return node && showing(node, '.tray-overflow-icon', OVERFLOW) ? node : null;
    });
    const hidden = ids(grid, '.tray-overflow-icon');
    report({ event: 'trayOverflow', ids: hidden });
    const data = new DataTransfer();
    data.setData('application/x-quorvantile-tray', hidden[0]);
    document.querySelector('.tray-show-in-taskbar').dispatchEvent(
      new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    await until('the popup to give the icon up', () => !ids(grid, '.tray-overflow-icon').includes(hidden[0]));
    report({ event: 'trayOverflowAfterMove', ids: ids(grid, '.tray-overflow-icon') });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""

RESTART_SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  try {
    if (window.qvt.kind !== 'taskbar') return;
    const strip = await until('the stored tray', () => {
      const node = document.querySelector('.taskbar-tray-icons');
      return node && Number(node.dataset.count) >= 5 && [...node.querySelectorAll('img')].every((i) => i.complete) ? node : null;
    });
    report({ event: 'trayIconsAfterRestart', ids: [...strip.querySelectorAll('.tray-icon')].map((i) => i.dataset.bundleId) });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""

def event(shell, name):
    return shell.wait_for(name, lambda: shell.automation_event(name))


def stored_layout(shell):
    with open(os.path.join(shell.preferences_dir, "com.quorvantile.macos.plist"), "rb") as f:
        return json.loads(plistlib.load(f)["tray.layout"])


def end(shell):
    shell.process.send_signal(signal.SIGTERM)
    status = shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0 and status.get("status") == 0, f"the shell ended with status 0: {status}")


def check_restart(first):
    """A second shell on the first one's preferences, while two of the icons are drawn late."""
    os.remove(first.status_path)
    shell = Shell(sys.argv[1], os.path.dirname(first.status_path),
                                   automation_script=RESTART_SCRIPT, screenshot=False)
    try:
        shown = event(shell, "trayIconsAfterRestart")
        check(shown["ids"] == VISIBLE + OVERFLOW[:1], f"the restarted tray shows the stored layout: {shown}")
        end(shell)
    except BaseException:
        if shell.process.poll() is None:
            shell.process.kill()
            shell.process.wait()
        sys.stderr.write("---- second quorvantile output ----\n" + shell.output())
        raise
    layout = stored_layout(shell)
    check(layout == {"visibleOrder": VISIBLE + OVERFLOW[:1], "overflowOrder": OVERFLOW[1:]},
          f"the restart kept the stored layout: {layout}")


def check_tray(shell):
    shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    icons = event(shell, "trayIcons")
    check(icons["ids"] == VISIBLE, f"the taskbar shows the first four menu-bar applications: {icons}")
    check(icons["names"][:2] == ["Amphetamine", "Dropbox"], f"each icon is named: {icons}")
    check(all(size == [32, 32] for size in icons["sizes"]), f"each icon is a 32 x 32 picture: {icons}")

    hidden = event(shell, "trayOverflow")
    check(hidden["ids"] == OVERFLOW, f"the tray popup lists the rest: {hidden}")
    after = event(shell, "trayOverflowAfterMove")
    check(after["ids"] == OVERFLOW[1:], f"the dropped icon left the popup: {after}")
    moved = event(shell, "trayIconsAfterMove")
    check(moved["ids"] == VISIBLE + OVERFLOW[:1], f"the taskbar shows the dropped icon last: {moved}")

    end(shell)
    layout = stored_layout(shell)
    check(layout == {"visibleOrder": VISIBLE + OVERFLOW[:1], "overflowOrder": OVERFLOW[1:]},
          f"the stored layout is the one shown: {layout}")
    check_restart(shell)


if __name__ == "__main__":
    run_shell(check_tray, automation_script=SCRIPT, screenshot=False)
    finish()
