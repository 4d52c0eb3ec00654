#!/usr/bin/env python3
"""Window thumbnails in the real quorvantile binary on the built-in scenario, under the current
(virtual) X display.

A script in the taskbar's page asks "window.thumbnails.start" for three of the scenario's windows,
waits for a "window.thumbnailUpdated" of each, and loads every URL it was given into an <img> of the
real web view, through the shell's thumbnail scheme. Each picture has the size ratio of its window
(the scenario's frames) and is larger than the placeholder; a URL for a window that does not exist
loads the 1 x 1 placeholder, and a URL that names no window fails to load.

    shell_thumbnails.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import signal
from shellkit import PAGE_HELPERS, check, finish, run_shell


# The built-in scenario's windows get numbers from 101, each application's windows back to front.
WINDOWS = {
    101: (900, 560),   # Finder, "Documents"
    104: (1180, 760),  # Safari, "Start Page"
    106: (720, 460),   # Terminal
}

SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  const load = (url) => new Promise((resolve) => {
    const image = document.createElement('img');
    image.onload = () => resolve({ loaded: true, width: image.naturalWidth, height: image.naturalHeight });
    image.onerror = () => resolve({ loaded: false });
    image.src = url;
  });
  try {
    if (window.qvt.kind !== 'taskbar') return;
    const updated = new Map();
    window.qvt.onEvent('window.thumbnailUpdated', (payload) => updated.set(payload.windowId, payload.url));
    const started = await window.qvt.call('window.thumbnails.start',
      { windowIds: [101, 104, 106], maxWidth: 320, maxHeight: 200 });
    await until('a picture of every window', () => started.items.every((item) => updated.has(item.windowId)));
    const pictures = [];
    for (const item of started.items) {
      const url = updated.get(item.windowId);
      pictures.push({ windowId: item.windowId, url, ...(await load(url)) });
    }
    const unknown = await load('rodorovodidodezi://window/999999?w=640&h=400&v=1');
    const broken = await load('rodorovodidodezi://window/101?w=0&h=400');
    await window.qvt.call('window.thumbnails.cancel', { sessionId: started.sessionId });
    report({ event: 'thumbnails', pictures, unknown, broken });
  } catch (error) {
    report({ event: 'failed', message: String(error.message || error) });
  }
})();
"""


def run(shell):
    result = shell.wait_for("the thumbnails", lambda: shell.automation_event("thumbnails"))
    pictures = {picture["windowId"]: picture for picture in result["pictures"]}
    check(sorted(pictures) == sorted(WINDOWS), f"a picture of every window asked for: {sorted(pictures)}")
    for window_id, (width, height) in WINDOWS.items():
        picture = pictures[window_id]
        check(picture["url"].startswith(f"rodorovodidodezi://window/{window_id}?"), f"the URL of {window_id}")
        check(picture["loaded"], f"the picture of window {window_id} loads")
        check(picture["width"] > 1 and picture["height"] > 1, f"window {window_id} is more than the placeholder")
        # Fitted into 640 x 400 pixels (or half that on a display of scale 1), each side floored.
        check(abs(picture["width"] / picture["height"] - width / height) < 0.02,
              f"window {window_id} keeps its ratio: {picture['width']}x{picture['height']} for {width}x{height}")
        check(picture["width"] <= 640 and picture["height"] <= 400, f"window {window_id} fits the size asked for")
    check(result["unknown"] == {"loaded": True, "width": 1, "height": 1}, f"the placeholder: {result['unknown']}")
    check(result["broken"] == {"loaded": False}, f"a URL naming no size fails: {result['broken']}")

    shell.process.send_signal(signal.SIGTERM)
    status = shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0 and status.get("status") == 0, f"the shell ended with status 0: {status}")


def main():
    run_shell(run, automation_script=SCRIPT, screenshot=False)
    finish()


if __name__ == "__main__":
    main()
