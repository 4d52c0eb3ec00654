#!/usr/bin/env python3
"""The search panel's two tabs in the real quorvantile binary on the built-in scenario, under the
current (virtual) X display, with web search pointed at a loopback server this test starts.

The taskbar's page opens the search panel. There the text "notes" finds the scenario's application,
its document and the loopback server's web results: every subtitle is in words (a kind, a folder
with the home folder as "~"), never a path of the simulated disk, and a web result shows its
address. A click on the Chat tab then shows the chat in the results' place: with no key stored, a
field for the key and nothing of the results.

    shell_search_tabs.py BINARY GOOGLE_PAGE [SEARCH_PICTURE CHAT_PICTURE]
                                                     (run by ctest under tests/gui/with-xvfb)

With the two pictures' paths, the screen with the results and then with the chat is written there.
"""
import os
import sys
from shell_search import serve_result_page
from shellkit import PAGE_HELPERS, check, click_at, finish, run_shell, window_of_size, write_picture


SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  try {
    if (window.qvt.kind === 'taskbar') {
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'search' });
      return;
    }
    if (window.qvt.kind !== 'search') return;
    const results = await until('the first results', () => {
      const node = document.querySelector('.panel-search .search-results');
      return node && node.dataset.state === 'loaded' ? node : null;
    });
    const input = document.querySelector('.panel-search .flyout-search');
    const shown = () => [...results.querySelectorAll('.search-result')].map((row) => ({
      kind: row.dataset.kind, title: row.querySelector('.search-result-title').textContent,
      subtitle: (row.querySelector('.search-result-subtitle') || {}).textContent || '' }));
    await searchIndexed(results, input, 'notes');
    await until('the web results', () => shown().some((row) => row.kind === 'web' && row.subtitle.includes('example')));
    const chatTab = document.querySelector('.search-tab[aria-controls="chat-page"]');
    report({ event: 'results', rows: shown(), tab: rect(chatTab) });
    const chat = document.querySelector('.ai-chat');
    new MutationObserver(() => {
      if (!chat.dataset.phase || chat.dataset.phase === 'checking') return;
      report({ event: 'chat', phase: chat.dataset.phase, resultsShown: results.getClientRects().length > 0,
               keyField: Boolean(chat.querySelector('input.ai-key')), chatShown: chat.getClientRects().length > 0 });
    }).observe(chat, { attributes: true, attributeFilter: ['data-phase'] });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""

SEARCH_SIZE = (750, 550)


def picture(shell, path):
    if path:
        write_picture(path, shell)


def run(shell, search_picture, chat_picture):
    shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    found = shell.wait_for("the results", lambda: shell.automation_event("results") or shell.automation_event("failed"))
    check(shell.automation_event("failed") is None, f"no page script failed: {shell.automation_event('failed')}")
    rows = found["rows"]
    check({"app", "document", "web"} <= {row["kind"] for row in rows}, f"apps, documents and the web: {rows}")
    for row in rows:
        check("/tmp" not in row["subtitle"] and "qvt-sim" not in row["subtitle"],
              f"no path of the simulated disk: {row}")
    documents = [row for row in rows if row["kind"] == "document"]
    check(all(row["subtitle"].startswith("Document · ~") for row in documents), f"a document's folder in words: {documents}")
    check(all(row["subtitle"] == "App" for row in rows if row["kind"] == "app"), f"an application says so: {rows}")
    web = [row for row in rows if row["kind"] == "web"]
    check(all("://" not in row["subtitle"] and "." in row["subtitle"] for row in web), f"a web result's address: {web}")
    picture(shell, search_picture)

    x, y, w, h = window_of_size(SEARCH_SIZE)[0]
    tab = found["tab"]
    click_at(x + tab["x"] + tab["width"] / 2, y + tab["y"] + tab["height"] / 2)
    chat = shell.wait_for("the chat tab", lambda: shell.automation_event("chat"))
    check(chat["phase"] == "noKey" and chat["keyField"], f"with no key the chat asks for one: {chat}")
    check(chat["chatShown"] and not chat["resultsShown"], f"the chat stands in the results' place: {chat}")
    picture(shell, chat_picture)


def main():
    server, port = serve_result_page(sys.argv[2])
    os.environ["QVT_WEB_SEARCH_ENDPOINT"] = f"http://127.0.0.1:{port}"
    pictures = sys.argv[3:5] if len(sys.argv) > 4 else [None, None]
    try:
        run_shell(lambda shell: run(shell, *pictures), automation_script=SCRIPT, screenshot=False)
    finally:
        server.shutdown()
    finish()


if __name__ == "__main__":
    main()
