#!/usr/bin/env python3
"""Only the web application's own pages reach the bridge, and a panel shows nothing else.

A page served on a loopback address stands for any foreign page. The taskbar's page tries to show it
in a frame, in the whole panel (as a link or file dropped on it would) and in a new window, and a
frame of an opaque origin inside the page posts "settings.update" to the bridge; nothing reaches
the loopback server, the panel keeps its page, the frame's request is never answered and the
setting stays as it was.

    shell_foreign_pages.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import http.server
import threading
from shellkit import PAGE_HELPERS, check, finish, run_shell

FOREIGN_PAGE = b"""<!doctype html><script>
  const body = { id: 'foreign', type: 'settings.update', payload: { path: 'taskbar.size', value: 'large' } };
  try { window.webkit.messageHandlers.qvtBridge.postMessage(body); } catch (e) {}
  window.postMessage({ handler: 'qvtBridge', body }, '*');
</script>"""

AUTOMATION_SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  try {
    const answered = [];
    window.addEventListener('qvt:response', (event) => {
      if (['foreign', 'opaqueframe'].includes(event.detail.id)) answered.push(event.detail.id);
    });
    const frame = document.createElement('iframe');
    frame.src = FOREIGN_URL + 'frame';
    document.body.append(frame);
    const opaque = document.createElement('iframe');
    opaque.setAttribute('sandbox', 'allow-scripts');
    opaque.srcdoc = "<script>parent.postMessage({ handler: 'qvtBridge', body: { id: 'opaqueframe', " +
        "type: 'settings.update', payload: { path: 'taskbar.size', value: 'large' } } }, '*');<\/script>";
    const opaqueLoaded = new Promise((resolve) => opaque.addEventListener('load', resolve, { once: true }));
    document.body.append(opaque);
    await opaqueLoaded;
    window.location.href = FOREIGN_URL + 'top';
    window.open(FOREIGN_URL + 'window');
    // Requests are answered in the order they arrive, so the page's own request answers after any
    // answer to the frame's.
    const snapshot = await window.qvt.call('settings.snapshot');
    await new Promise((resolve) => setTimeout(resolve, 0));
    report({ event: 'probed', href: window.location.href, answered, size: snapshot.taskbar.size });
  } catch (error) {
    report({ event: 'failed', code: String(error.code || 'script_error'), message: String(error.message || error) });
  }
})();
"""


class ForeignServer(http.server.ThreadingHTTPServer):
    def __init__(self):
        self.requests = []
        super().__init__(("127.0.0.1", 0), ForeignPage)


class ForeignPage(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.server.requests.append(self.path)
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.end_headers()
        self.wfile.write(FOREIGN_PAGE)

    def log_message(self, *args):
        pass


def main():
    server = ForeignServer()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    script = AUTOMATION_SCRIPT.replace("FOREIGN_URL", repr(url))
    try:
        run_shell(lambda shell: run(shell, server), automation_script=script, screenshot=False)
    finally:
        server.shutdown()
    finish()


def run(shell, server):
    shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    probed = shell.wait_for("the page's attempts", lambda: shell.automation_event("probed"))
    check(probed["href"].startswith("quorvantile://"), f"the taskbar keeps its own page: {probed['href']}")
    check(probed["answered"] == [], f"no request but the page's own was answered: {probed['answered']}")
    check(probed["size"] == "medium", f"the frame's settings.update changed nothing: {probed['size']}")
    check(server.requests == [], f"no foreign page was fetched: {server.requests}")
    shell.process.terminate()
    shell.wait_for("the shell to end", lambda: shell.process.poll() is not None)


if __name__ == "__main__":
    main()
