#!/usr/bin/env python3
"""The notifications panel of the real quorvantile binary on the built-in scenario, under the
current (virtual) X display.

A script in the taskbar's page waits for the notification button's unread badge and opens the
notifications panel. There it waits for the scenario's notifications, dismisses the newest one and
waits for the list to lose it. It then has the simulated Mac post a fresh notification and waits
for the poll that brings it: that list must still be without the dismissed one.

    shell_notifications.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import signal
from shellkit import PAGE_HELPERS, check, finish, run_shell


SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  const titles = (list) => [...list.querySelectorAll('.notification-title')].map((n) => n.textContent);
  try {
    if (window.qvt.kind === 'taskbar') {
      const button = await until('the unread badge', () => {
        const node = document.querySelector('[data-unread]');
        return node && node.dataset.unread !== '0' ? node : null;
      });
      report({ event: 'badge', unread: Number(button.dataset.unread),
               badge: button.querySelector('.taskbar-badge').textContent });
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'notifications' });
      return;
    }
    if (window.qvt.kind !== 'notifications') return;
    const list = await until('the notifications', () => {
      const node = document.querySelector('.notification-list');
      return node && node.dataset.state === 'loaded' ? node : null;
    });
    const groups = [...list.querySelectorAll('.notification-app-name')].map((n) => n.textContent);
    report({ event: 'listed', titles: titles(list), groups });
    const first = list.querySelector('.notification');
    const dismissed = first.querySelector('.notification-title').textContent;
    first.querySelector('.notification-dismiss').click();
    await until('the dismissed one to go', () => !titles(list).includes(dismissed));
    report({ event: 'dismissed', title: dismissed, titles: titles(list) });
    window.webkit.messageHandlers.qvtShell.postMessage({
      command: 'postNotification', app: 'com.apple.Notes', title: 'Fresh note', body: 'Posted by the test' });
    await until('the poll that brings the fresh one', () => titles(list).includes('Fresh note'));
    report({ event: 'polled', titles: titles(list) });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""

# The built-in scenario's notifications, newest first.
SCENARIO_TITLES = ["Alice Martin", "Design review", "Build report", "New release", "Shopping"]


def check_notifications(shell):
    badge = shell.wait_for("the unread badge", lambda: shell.automation_event("badge"))
    check(badge.get("unread") == 3 and badge.get("badge") == "3", f"three of the scenario's are unread: {badge}")

    listed = shell.wait_for("the panel's list", lambda: shell.automation_event("listed"))
    check(sorted(listed["titles"]) == sorted(SCENARIO_TITLES), f"the panel lists the scenario's: {listed}")
    check(listed["groups"][0] == "Mail", f"grouped by application, newest first: {listed}")

    dismissed = shell.wait_for("the dismissal", lambda: shell.automation_event("dismissed"))
    check(dismissed["title"] not in dismissed["titles"] and len(dismissed["titles"]) == 4,
          f"the dismissed notification left the list: {dismissed}")

    polled = shell.wait_for("the next poll", lambda: shell.automation_event("polled"))
    check("Fresh note" in polled["titles"], f"the poll brought the fresh notification: {polled}")
    check(dismissed["title"] not in polled["titles"], f"the dismissed one did not come back: {polled}")

    shell.process.send_signal(signal.SIGTERM)
    status = shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0 and status.get("status") == 0, f"the shell ended with status 0: {status}")


if __name__ == "__main__":
    run_shell(check_notifications, automation_script=SCRIPT, screenshot=False)
    finish()
