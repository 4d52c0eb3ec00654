#!/usr/bin/env python3
"""The search panel of the real quorvantile binary on the built-in scenario, under the current
(virtual) X display, with web search pointed at a loopback server this test starts.

A script in the taskbar's page asks the shell to open the search panel. There it waits for the
results the empty field offers, types "notes" and waits until the scenario's application (Notes)
and document (Release notes.txt) stand in the grouped results and the web results from the
loopback server have arrived as late results. Enter then opens the first result, the application,
and the panel closes.

    shell_search.py BINARY GOOGLE_PAGE      (run by ctest under tests/gui/with-xvfb)
"""
import http.server
import os
import signal
import sys
from shellkit import PAGE_HELPERS, check, finish, run_shell, serve_loopback, window_of_size


SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  try {
    if (window.qvt.kind === 'taskbar') {
      // The taskbar hears which application comes to the front.
      window.qvt.onEvent('taskbar.itemsChanged', (items) => report({ event: 'active', bundleId: items.activeBundleId }));
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'search' });
      return;
    }
    if (window.qvt.kind !== 'search') return;
    const results = await until('the first results', () => {
      const node = document.querySelector('.panel-search .search-results');
      return node && node.dataset.state === 'loaded' ? node : null;
    });
    const shown = () => [...results.querySelectorAll('.search-result')].map((row) => ({
      id: row.dataset.id, kind: row.dataset.kind,
      title: row.querySelector('.search-result-title').textContent }));
    const input = document.querySelector('.panel-search .flyout-search');
    const kinds = () => new Set(shown().map((row) => row.kind));
    // The empty field recommends the pinned applications once the taskbar's items are in.
    while (!kinds().has('app')) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      input.dispatchEvent(new Event('input'));
      await until('the empty field to answer', () => results.dataset.state === 'loaded');
    }
    report({ event: 'emptyQuery', rows: shown() });
    await searchIndexed(results, input, 'notes');
    await until('the web results', () => shown().some((row) => row.kind === 'web' && row.id.includes('example.com')));
    report({ event: 'typed', rows: shown(), groups: [...results.querySelectorAll('.search-group h2')].map((h) => h.textContent) });
    // Opening closes the panel, and its page with it: nothing is reported after.
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""


# The search panel's frame on a 1920 x 1080 screen.
SEARCH_SIZE = (750, 550)


def serve_result_page(page_path):
    """A loopback server answering every GET with the recorded result page; returns (server, port)."""
    with open(page_path, "rb") as page:
        body = page.read()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    return serve_loopback(Handler)


def no_failure(shell):
    failed = shell.automation_event("failed")
    check(failed is None, f"no page script failed: {failed}")


def check_search(shell):
    shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    empty = shell.wait_for("the empty query's results", lambda: shell.automation_event("emptyQuery")
                           or shell.automation_event("failed"))
    no_failure(shell)
    kinds = {row["kind"] for row in empty["rows"]}
    # With nothing searched yet, the recommendations are the taskbar's pinned applications.
    check(kinds == {"app"} and len(empty["rows"]) >= 1, f"the empty field recommends pinned apps: {empty['rows']}")

    typed = shell.wait_for("the typed query's results", lambda: shell.automation_event("typed")
                           or shell.automation_event("failed"))
    no_failure(shell)
    rows = typed["rows"]
    check(rows and rows[0]["id"] == "app:com.apple.Notes", f"the Notes application comes first: {rows[:2]}")
    check(any(r["kind"] == "document" and r["title"] == "Release notes.txt" for r in rows),
          f"the scenario's document is found: {rows}")
    check(any(r["kind"] == "web" and r["title"] == "Example & Co" for r in rows),
          f"the loopback server's results arrived as web results: {rows}")
    check(typed["groups"][:2] == ["Apps", "Documents"], f"grouped by kind: {typed['groups']}")

    shell.wait_for("Enter to open the first result",
                   lambda: any(e.get("bundleId") == "com.apple.Notes" for e in shell.automation_events("active")))
    no_failure(shell)
    shell.wait_for("the search panel to close", lambda: not window_of_size(SEARCH_SIZE))
    check(True, "Enter opened Notes and closed the search panel")

    shell.process.send_signal(signal.SIGTERM)
    status = shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0 and status.get("status") == 0, f"the shell ended with status 0: {status}")


if __name__ == "__main__":
    server, port = serve_result_page(sys.argv[2])
    os.environ["QVT_WEB_SEARCH_ENDPOINT"] = f"http://127.0.0.1:{port}"
    try:
        run_shell(check_search, automation_script=SCRIPT, screenshot=False)
    finally:
        server.shutdown()
    finish()
