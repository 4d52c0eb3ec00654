#!/usr/bin/env python3
"""The start menu's application list and search box in the real quorvantile binary on the built-in
scenario, under the current (virtual) X display, with web search pointed at a loopback port where
nothing answers.

A script in the taskbar's page asks the shell to open the start menu. In the start page it waits
for the list of installed applications (the index is built on the first request and announced),
reports the first page and its total, turns to the next page, and asks the index for a few
filtered pages. Pressing an application's "Pin" button leaves the list as it was and says what
happened in the status line, and the application is then among the taskbar's pins. It then types
into the start menu's search box: the list gives way to the grouped search results, the scenario's
application first; emptying the box brings the list back, and Enter on the results opens the
application and closes the menu.

    shell_start_apps.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import os
import signal
from shellkit import PAGE_HELPERS, check, finish, run_shell, window_of_size


SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  try {
    if (window.qvt.kind === 'taskbar') {
      // The taskbar hears which application comes to the front.
      window.qvt.onEvent('taskbar.itemsChanged', (items) => report({ event: 'active', bundleId: items.activeBundleId }));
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
      path: tile.dataset.path,
      icon: Boolean(tile.querySelector('img.start-app-icon')),
    }));
    const label = document.querySelector('.start-page-label');
    report({ event: 'firstPage', total: Number(list.dataset.total), apps: shown(), label: label.textContent });

    const before = label.textContent;
    document.querySelector('.start-page-next').click();
    await until('the second page', () => label.textContent !== before && list.dataset.state === 'loaded');
    report({ event: 'secondPage', apps: shown(), label: label.textContent });

    // The index filters by name and by identifier, as the start menu asks it.
    const filter = async (query) => {
      const page = await window.qvt.call('start.apps', { query, limit: 24 });
      return { total: page.total, apps: page.apps.map((app) => ({ name: app.name, bundleId: app.bundleId, path: app.path })) };
    };
    report({ event: 'filtered', ...(await filter('fire')) });
    report({ event: 'byIdentifier', ...(await filter('APPLE')) });
    report({ event: 'nothing', ...(await filter('no such application')) });

    const status = document.querySelector('.start-status');
    const tile = list.querySelector('.start-app');
    list.querySelector('.start-app-pin').click();
    await until('the pin to be answered', () => status.textContent);
    const items = await window.qvt.call('taskbar.items');
    report({ event: 'pinned', status: status.textContent, count: list.querySelectorAll('.start-app').length,
             bundleId: tile.dataset.bundleId, pins: items.pinned.map((app) => app.bundleId) });

    const search = document.querySelector('.panel-start .flyout-search');
    const results = document.querySelector('.panel-start .search-results');
    search.value = 'fire';
    search.dispatchEvent(new Event('input'));
    await until('the search results', () => results.dataset.query === 'fire' && results.dataset.state === 'loaded');
    const rows = [...results.querySelectorAll('.search-result')].map((row) => ({
      id: row.dataset.id, kind: row.dataset.kind, title: row.querySelector('.search-result-title').textContent }));
    report({ event: 'searched', rows, listHidden: list.hidden, resultsHidden: results.hidden,
             groups: [...results.querySelectorAll('.search-group h2')].map((h) => h.textContent) });
    search.value = '';
    search.dispatchEvent(new Event('input'));
    await until('the whole list again', () => !list.hidden && results.hidden && list.dataset.state === 'loaded');
    report({ event: 'emptied' });
    // Opening a result closes the menu, and its page with it: that is the last step.
    search.value = 'fire';
    search.dispatchEvent(new Event('input'));
    await until('the search results again', () => results.dataset.query === 'fire' && results.dataset.state === 'loaded');
    search.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""


# The start menu's frame on a 1920 x 1080 screen.
START_SIZE = (680, 720)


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
    check([a["name"] for a in filtered["apps"]] == ["Firefox"], f"the index narrows by name: {filtered}")
    check(filtered["apps"][0]["path"].endswith("/Users/user/Applications/Firefox.app"),
          f"the user's own copy is the one listed: {filtered['apps'][0]['path']}")

    by_identifier = event(shell, "byIdentifier")
    check(by_identifier["total"] >= 20 and "Safari" in [a["name"] for a in by_identifier["apps"]],
          f"a filter also matches bundle identifiers: {by_identifier['total']}")

    nothing = event(shell, "nothing")
    check(nothing["total"] == 0 and not nothing["apps"], f"a filter matching nothing lists nothing: {nothing}")

    searched = event(shell, "searched")
    rows = searched["rows"]
    check(rows and rows[0]["id"] == "app:org.mozilla.firefox" and rows[0]["title"] == "Firefox",
          f"typing in the box finds the scenario's application first: {rows[:3]}")
    check(searched["groups"][0] == "Apps", f"the results are grouped by kind, applications first: {searched['groups']}")
    check(any(r["kind"] == "web" for r in rows), f"the web search is offered as in the search panel: {rows}")
    check(searched["listHidden"] and not searched["resultsHidden"], f"the results stand in the list's place: {searched}")

    event(shell, "emptied")
    check(True, "emptying the box brought the list back")
    shell.wait_for("Enter to open the first result",
                   lambda: any(e.get("bundleId") == "org.mozilla.firefox" for e in shell.automation_events("active")))
    shell.wait_for("the start menu to close", lambda: not window_of_size(START_SIZE))
    check(True, "opening a result closed the start menu")

    pinned = event(shell, "pinned")
    check(pinned["count"] == 24, f"the list stays after pinning: {pinned}")
    check("is pinned" in pinned["status"], f"the status line tells what pinning did: {pinned}")
    check(pinned["bundleId"] in pinned["pins"], f"the pinned application is among the taskbar's pins: {pinned}")

    shell.process.send_signal(signal.SIGTERM)
    status = shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0 and status.get("status") == 0, f"the shell ended with status 0: {status}")


if __name__ == "__main__":
    # The box's queries also ask the web; port 9 on loopback refuses them, so nothing leaves the machine.
    os.environ["QVT_WEB_SEARCH_ENDPOINT"] = "http://127.0.0.1:9"
    run_shell(check_start_apps, automation_script=SCRIPT, screenshot=False)
    finish()
