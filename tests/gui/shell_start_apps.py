#!/usr/bin/env python3
"""The start menu's application list in the real quorvantile binary on the built-in scenario, under
the current (virtual) X display.

A script in the taskbar's page asks the shell to open the start menu. In the start page it waits
for the list of installed applications (the index is built on the first request and announced),
reports the first page and its total, turns to the next page, then types into the search field and
waits for the list to narrow. Pressing an application's "Pin" button leaves the list as it was and
says what happened in the status line, and the application is then among the taskbar's pins.

    shell_start_apps.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import signal

import shell_end_to_end
from shell_end_to_end import PAGE_HELPERS, check, run_shell

SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  try {
    if (window.qvt.kind === 'taskbar') {
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'start' });
      return;
    }
    if (window.qvt.kind !== 'start') return;
    const list = await until('the application list', () => {
      const node = document.querySelector('.start-apps');
      return node && node.dataset.state === 'loaded' ? node : null;
    });
    const shown = () => [...list.querySelectorAll('.start-app')].map((tile) => ({
      name: tile.querySelector('.start-app-name').textContent,
      bundleId: tile.dataset.bundleId,
      path: tile.title,
      icon: Boolean(tile.querySelector('img.start-app-icon')),
    }));
    const label = document.querySelector('.start-page-label');
    report({ event: 'firstPage', total: Number(list.dataset.total), apps: shown(), label: label.textContent });

    const before = label.textContent;
    document.querySelector('.start-page-next').click();
    await until('the second page', () => label.textContent !== before && list.dataset.state === 'loaded');
    report({ event: 'secondPage', apps: shown(), label: label.textContent });

    const search = document.querySelector('.panel-start .flyout-search');
    search.value = 'fire';
    search.dispatchEvent(new Event('input'));
    await until('the list to narrow', () => list.dataset.total === '1' && list.querySelectorAll('.start-app').length === 1);
    report({ event: 'filtered', apps: shown(), label: label.textContent });

    search.value = 'APPLE';
    search.dispatchEvent(new Event('input'));
    await until('the second filter', () => list.dataset.state === 'loaded' && list.dataset.total !== '1');
    report({ event: 'byIdentifier', total: Number(list.dataset.total), apps: shown() });

    search.value = 'no such application';
    search.dispatchEvent(new Event('input'));
    await until('the empty list', () => list.dataset.state === 'empty');
    report({ event: 'nothing', total: Number(list.dataset.total), note: list.textContent });

    search.value = '';
    search.dispatchEvent(new Event('input'));
    await until('the whole list again', () => list.dataset.state === 'loaded');
    const status = document.querySelector('.start-status');
    const tile = list.querySelector('.start-app');
    list.querySelector('.start-app-pin').click();
    await until('the pin to be answered', () => status.textContent);
    const items = await window.qvt.call('taskbar.items');
    report({ event: 'pinned', status: status.textContent, count: list.querySelectorAll('.start-app').length,
             bundleId: tile.dataset.bundleId, pins: items.pinned.map((app) => app.bundleId) });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""


def event(shell, name):
    found = shell.wait_for(name, lambda: shell.automation_event(name) or shell.automation_event("failed"))
    failed = shell.automation_event("failed")
    check(failed is None, f"no page script failed: {failed}")
    return found


def check_start_apps(shell):
    shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    first = event(shell, "firstPage")
    names = [app["name"] for app in first["apps"]]
    check(first["total"] >= 40, f"the scenario's application folder is listed: {first['total']}")
    check(len(names) == 24 and first["label"] == f"1–24 of {first['total']}", f"a page of 24: {first['label']}")
    check(names == sorted(names, key=str.casefold), f"sorted by name, ignoring case: {names}")
    check("Quorvantile" not in names, "the shell does not list itself")
    check(all(app["icon"] and app["path"].endswith(".app") for app in first["apps"]),
          f"every application has an icon and its bundle path: {first['apps'][:2]}")
    check(len({app["bundleId"] for app in first["apps"]}) == len(names), "each application once")

    second = event(shell, "secondPage")
    check(second["label"].startswith("25–"), f"the next page follows: {second['label']}")
    check(not set(a["bundleId"] for a in second["apps"]) & set(a["bundleId"] for a in first["apps"]),
          "the second page shows other applications")

    filtered = event(shell, "filtered")
    check([a["name"] for a in filtered["apps"]] == ["Firefox"], f"typing narrows the list: {filtered}")
    check(filtered["apps"][0]["path"].endswith("/Users/user/Applications/Firefox.app"),
          f"the user's own copy is the one listed: {filtered['apps'][0]['path']}")

    by_identifier = event(shell, "byIdentifier")
    check(by_identifier["total"] >= 20 and "Safari" in [a["name"] for a in by_identifier["apps"]],
          f"a filter also matches bundle identifiers: {by_identifier['total']}")

    nothing = event(shell, "nothing")
    check(nothing["total"] == 0 and "No applications" in nothing["note"], f"an empty result says so: {nothing}")

    pinned = event(shell, "pinned")
    check(pinned["count"] == 24, f"the list stays after pinning: {pinned}")
    check("is pinned" in pinned["status"], f"the status line tells what pinning did: {pinned}")
    check(pinned["bundleId"] in pinned["pins"], f"the pinned application is among the taskbar's pins: {pinned}")

    shell.process.send_signal(signal.SIGTERM)
    status = shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0 and status.get("status") == 0, f"the shell ended with status 0: {status}")


if __name__ == "__main__":
    run_shell(check_start_apps, automation_script=SCRIPT, screenshot=False)
    print(f"{shell_end_to_end.passed} passed, 0 failed")
