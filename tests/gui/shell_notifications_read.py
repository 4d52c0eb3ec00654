#!/usr/bin/env python3
"""Marking notifications read in the real quorvantile binary's notifications panel, on the built-in
scenario, with synthetic clicks on the current (virtual) X display.

The taskbar's page follows its unread badge and opens the notifications panel. A click on an
unread notification's "Mark as read" button takes one off the badge and leaves the notification in
the list, read; a click on the panel's "Mark all as read" takes the badge to zero.

    shell_notifications_read.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import signal
from shellkit import PAGE_HELPERS, check, click_at, finish, root_size, run_shell, viewable_windows


# The panel is 380 points wide and stands along the screen's right edge, above the taskbar.
NOTIFICATIONS_WIDTH = 380

SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  try {
    if (window.qvt.kind === 'taskbar') {
      const button = await until('the unread badge', () => {
        const node = document.querySelector('[data-unread]');
        return node && node.dataset.unread !== '0' ? node : null;
      });
      const badge = () => report({ event: 'badge', unread: Number(button.dataset.unread) });
      badge();
      new MutationObserver(badge).observe(button, { attributes: true, attributeFilter: ['data-unread'] });
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'notifications' });
      return;
    }
    if (window.qvt.kind !== 'notifications') return;
    const list = await until('the notifications', () => document.querySelector('.notification-list[data-state="loaded"]'));
    const show = () => {
      const rows = [...list.querySelectorAll('.notification')].map((row) => ({
        id: row.dataset.id, unread: row.classList.contains('is-unread'),
        markRead: rect(row.querySelector('.notification-mark-read')) }));
      report({ event: 'list', rows, readAll: rect(document.querySelector('.notification-read-all')),
               readAllDisabled: document.querySelector('.notification-read-all').disabled });
    };
    show();
    new MutationObserver(show).observe(list, { childList: true });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""


def latest(shell, name):
    found = [e for e in shell.status().get("automation", []) if e.get("event") == name]
    return found[-1] if found else None


def panel_window(screen_width):
    shown = [w for w in viewable_windows() if w[2] == NOTIFICATIONS_WIDTH and w[0] + w[2] == screen_width]
    return shown[0] if len(shown) == 1 else None


def click_in(window, box):
    click_at(window[0] + box["x"] + box["width"] / 2, window[1] + box["y"] + box["height"] / 2)


def run(shell, screen_width):
    badge = shell.wait_for("the unread badge", lambda: latest(shell, "badge"))
    check(badge["unread"] == 3, f"three of the scenario's notifications are unread: {badge}")
    listed = shell.wait_for("the panel's list", lambda: latest(shell, "list"))
    window = shell.wait_for("the panel on screen", lambda: panel_window(screen_width))
    unread = [row for row in listed["rows"] if row["unread"]]
    check(len(unread) == 3 and not listed["readAllDisabled"], f"the panel shows the three unread: {listed}")

    marked = unread[0]
    click_in(window, marked["markRead"])
    shell.wait_for("the badge to drop to two", lambda: (latest(shell, "badge") or {}).get("unread") == 2)
    after = shell.wait_for("the list to show it read", lambda: next(
        (e for e in [latest(shell, "list")] if any(r["id"] == marked["id"] and not r["unread"] for r in e["rows"])),
        None))
    check(len(after["rows"]) == len(listed["rows"]), f"the notification stays in the list, read: {after}")

    click_in(window, after["readAll"])
    shell.wait_for("the badge to drop to zero", lambda: (latest(shell, "badge") or {}).get("unread") == 0)
    final = shell.wait_for("the list with none unread", lambda: next(
        (e for e in [latest(shell, "list")] if not any(r["unread"] for r in e["rows"])), None))
    check(final["readAllDisabled"] and len(final["rows"]) == len(listed["rows"]),
          f"Mark all as read left every notification listed and read: {final}")

    shell.process.send_signal(signal.SIGTERM)
    status = shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0 and status.get("status") == 0, f"the shell ended with status 0: {status}")


if __name__ == "__main__":
    width, _ = root_size()
    run_shell(lambda shell: run(shell, width), automation_script=SCRIPT, screenshot=False)
    finish()
