#!/usr/bin/env python3
"""The background update check of the real quorvantile binary, pointed at a loopback feed.

The first run names the feed on the command line and the feed offers a newer version; the second
names it through QVT_UPDATE_FEED_URL and the feed answers with an error. Each run waits until the
shell has logged the check and its outcome, and until the feed has seen the request. A run without a
feed sends nothing, so libcurl and the TLS libraries under it are never loaded: not by the first
frame, nor once the shell has decided not to check.

    shell_update_check.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import http.server
import os
from shellkit import check, end_shell, finish, run_shell, serve_loopback

APPCAST = b"""<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Quorvantile</title>
    <item>
      <title>Version 99.1</title>
      <sparkle:shortVersionString>99.1</sparkle:shortVersionString>
      <enclosure url="http://127.0.0.1/Quorvantile-99.1.zip" sparkle:version="991" length="1" type="application/octet-stream"/>
    </item>
  </channel>
</rss>
"""


def serve_feed(status):
    """A loopback feed answering GET /appcast.xml with `status` (the appcast when 200); returns
    (server, port, the paths it was asked for)."""
    asked = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            asked.append(self.path)
            body = APPCAST if status == 200 else b"unavailable"
            self.send_response(status)
            self.send_header("Content-Type", "application/rss+xml" if status == 200 else "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server, port = serve_loopback(Handler)
    return server, port, asked


HTTP_LIBRARIES = ("libcurl", "libssl", "libcrypto", "libgnutls", "libldap", "libssh2")


def mapped_libraries(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split()[-1] for line in maps if ".so" in line}


def check_run(outcome_line, asked):
    def test(shell):
        shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
        shell.wait_for("the background check", lambda: "Checking for updates in background" in shell.output())
        shell.wait_for("the check's outcome", lambda: outcome_line in shell.output())
        check(asked == ["/appcast.xml"], f"the feed was read once: {asked}")
        end_shell(shell)
    return test


def newer_version_from_the_option():
    server, port, asked = serve_feed(200)
    try:
        run_shell(check_run("Update check: latest version 99.1 is available", asked), screenshot=False,
                  extra_arguments=["--log-level", "debug", "--update-feed", f"http://127.0.0.1:{port}/appcast.xml"])
    finally:
        server.shutdown()


def no_feed_loads_no_http_library():
    def test(shell):
        shell.wait_for("the first frame with the buttons", lambda: shell.status().get("taskbarButtonsShown"))
        at_first_frame = mapped_libraries(shell.process.pid)
        shell.wait_for("the skipped check", lambda: "No update feed configured" in shell.output())
        after_the_check = mapped_libraries(shell.process.pid)
        for moment, libraries in (("at the first frame", at_first_frame), ("after the check", after_the_check)):
            loaded = sorted(path for path in libraries if any(name in path for name in HTTP_LIBRARIES))
            check(not loaded, f"no HTTP library is loaded {moment}: {loaded}")
        end_shell(shell)
    run_shell(test, screenshot=False, extra_arguments=["--log-level", "debug"])


def failing_feed_from_the_environment():
    server, port, asked = serve_feed(503)
    os.environ["QVT_UPDATE_FEED_URL"] = f"http://127.0.0.1:{port}/appcast.xml"
    try:
        run_shell(check_run("Update check failed: http_status 503", asked), screenshot=False,
                  extra_arguments=["--log-level", "debug"])
    finally:
        del os.environ["QVT_UPDATE_FEED_URL"]
        server.shutdown()


if __name__ == "__main__":
    newer_version_from_the_option()
    failing_feed_from_the_environment()
    no_feed_loads_no_http_library()
    finish()
