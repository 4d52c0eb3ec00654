"""What the GUI tests of the whole shell share: running the real binary in a folder of its own and
following its status report, checks that count themselves, and the X server's view of the screen
(windows, clicks, screenshots)."""
import http.server
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

# Only guards a broken run, so that it fails with what it was waiting for and the shell's output
# before ctest ends it (TIMEOUT 400 in CMakeLists.txt); one guard for the whole run, never one a
# step, since a loaded machine may take long over any single step. Nothing here measures time.
RUN_DEADLINE = time.monotonic() + 380

# What page scripts of the end-to-end tests share: reporting to the shell, and waiting until the
# page shows something (for as long as it takes: the test's own guard ends a broken run, and a
# loaded machine may take long).
PAGE_HELPERS = r"""
  const report = (message) => window.webkit.messageHandlers.qvtShell.postMessage(message);
  const until = async (what, condition) => {
    for (;;) {
      const value = condition();
      if (value) return value;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  };
  const rect = (node) => {
    const r = node.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  };
  // In a taskbar's page: once its settings and application buttons are in and drawn, so that the
  // centred buttons stand where they stay.
  const taskbarSettled = async () => {
    await until('the taskbar settings and items', () => {
      const panel = document.querySelector('.panel-taskbar');
      const apps = document.querySelector('.taskbar-apps');
      return panel && panel.dataset.settings === 'loaded' && apps && apps.dataset.state === 'loaded';
    });
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  };
  // Reports where nodes stand as `event` (for a selector its rectangle; for an object of selectors
  // one rectangle a key), and again whenever that changes; a test clicks the latest report.
  const tellPlaces = (event, selectors) => {
    const at = (selector) => rect(document.querySelector(selector));
    const place = () => (typeof selectors === 'string' ? at(selectors)
      : Object.fromEntries(Object.entries(selectors).map(([key, selector]) => [key, at(selector)])));
    let last = '';
    const tell = () => {
      const now = place();
      if (JSON.stringify(now) !== last) report({ event, ...now });
      last = JSON.stringify(now);
    };
    tell();
    setInterval(tell, 100);
  };
  // Reports every pointer release in this page as `event` once the click it made has been handled:
  // which of the named selectors (an object, name to selector) the click reached, if any. A press
  // and a release that meet different nodes, because the page drew them anew in between, make no
  // click; a test clicks again only on such a report.
  const tellReleases = (event, selectors) => {
    let clicked = null;
    window.addEventListener('click', (click) => {
      if (!click.target.closest) return;
      const found = Object.entries(selectors).find(([, selector]) => click.target.closest(selector));
      if (found) clicked = found[0];
    }, true);
    window.addEventListener('pointerup', () => {
      clicked = null;
      setTimeout(() => report({ event, clicked }), 0);
    }, true);
  };
  // In a search panel's page: searches for `text` in its field, asking again until the indexes,
  // which the first query starts, have answered with applications and documents.
  const searchIndexed = async (results, input, text) => {
    const kinds = () => new Set([...results.querySelectorAll('.search-result')].map((row) => row.dataset.kind));
    for (;;) {
      input.value = text;
      input.dispatchEvent(new Event('input'));
      await until(`the results for ${text}`, () => results.dataset.query === text && results.dataset.state === 'loaded');
      if (kinds().has('app') && kinds().has('document')) return;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  };
"""

# Reports where the taskbar's empty area is, for a right click there (see click_empty_area).
EMPTY_AREA_SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  if (window.qvt.kind !== 'taskbar') return;
  // The empty area narrows as the application buttons arrive.
  await taskbarSettled();
  tellPlaces('emptyArea', '.taskbar-empty');
})();
"""


passed = 0


def check(condition, what):
    global passed
    if not condition:
        raise AssertionError(what)
    passed += 1


class Shell:
    """One run of the shell in its own folder, following its status report; the page script runs in
    the first taskbar once it has rendered (after the screenshot, when one is asked for)."""

    def __init__(self, binary, workdir, automation_script="", screenshot=True, extra_arguments=()):
        self.status_path = os.path.join(workdir, "status.json")
        self.screenshot_path = os.path.join(workdir, "taskbar.png")
        self.preferences_dir = os.path.join(workdir, "preferences")
        script_path = os.path.join(workdir, "automation.js")
        with open(script_path, "w") as script:
            script.write(automation_script)
        env = dict(os.environ, HOME=workdir, XDG_CONFIG_HOME=os.path.join(workdir, "config"))
        self.log = open(os.path.join(workdir, "shell.log"), "w+")
        arguments = [binary, "--status-file", self.status_path, "--automation-script", script_path,
                     "--preferences-dir", self.preferences_dir]
        if screenshot:
            arguments += ["--screenshot", self.screenshot_path]
        arguments += list(extra_arguments)
        self.process = subprocess.Popen(arguments, stdout=self.log, stderr=subprocess.STDOUT, env=env)

    def status(self):
        try:
            with open(self.status_path) as f:
                return json.load(f)
        except (FileNotFoundError, json.JSONDecodeError):
            return {}

    def wait_for(self, what, condition, while_running=True):
        """Waits until `condition` holds; unless `while_running` is false (or it waits for the end),
        the shell ending first fails the test."""
        while time.monotonic() < RUN_DEADLINE:
            value = condition()
            if value:
                return value
            if while_running and self.process.poll() is not None and what != "the shell to end":
                raise AssertionError(f"quorvantile ended with {self.process.returncode} while waiting for {what}")
            time.sleep(0.05)
        raise AssertionError(f"gave up waiting for {what}")

    def automation_event(self, name):
        for entry in self.status().get("automation", []):
            if entry.get("event") == "failed":
                raise AssertionError(f"the page script failed: {entry}")
            if entry.get("event") == name:
                return entry
        return None

    def automation_events(self, name):
        """Every report of the page scripts with that event name, in order."""
        return [e for e in self.status().get("automation", []) if e.get("event") == name]

    def output(self):
        self.log.seek(0)
        return self.log.read()


def root_size():
    text = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"Width: (\d+)", text).group(1)), int(re.search(r"Height: (\d+)", text).group(1))


def bottom_panels(width, height):
    """Top-level X windows spanning the screen's width and sitting on its bottom edge, as (y, height)."""
    text = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, check=True).stdout
    found = []
    for match in re.finditer(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", text):
        w, h, x, y = map(int, match.groups())
        if w == width and x == 0 and y + h == height and h < height:
            found.append((y, h))
    return found


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    check(header[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is a PNG")
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def run_shell(test, scenario=None, workdir=None, **shell_options):
    """Runs test(shell) on a fresh shell in a fresh folder (or in `workdir`, which a later shell may
    share), on the simulated Mac `scenario` describes (a dict) when one is given; on failure prints
    what the shell said."""
    if workdir is not None:
        return run_shell_in(workdir, test, scenario, **shell_options)
    # A process the shell started may still be writing into the folder as the shell ends; what it
    # leaves behind is no failure of the test.
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as fresh:
        return run_shell_in(fresh, test, scenario, **shell_options)


def run_shell_in(workdir, test, scenario, **shell_options):
    with tempfile.TemporaryDirectory() as scenario_dir:
        if scenario is not None:
            scenario_path = os.path.join(scenario_dir, "scenario.json")
            with open(scenario_path, "w") as f:
                json.dump(scenario, f)
            shell_options["extra_arguments"] = shell_options.get("extra_arguments", []) + ["--scenario", scenario_path]
        shell = Shell(sys.argv[1], workdir, **shell_options)
        try:
            test(shell)
        except BaseException:
            if shell.process.poll() is None:
                shell.process.kill()
                shell.process.wait()
            sys.stderr.write("---- quorvantile output ----\n" + shell.output())
            sys.stderr.write("---- status ----\n" + json.dumps(shell.status(), indent=2) + "\n")
            raise


def finish():
    """The closing line that tells the runner how many checks held."""
    print(f"{passed} passed, 0 failed")


def check_ended_in_order(shell, status):
    """The shell's last report: the Dock back as the scenario had it and the preferences flushed."""
    check(status["dock"]["showsScenarioPreferences"], f"the Dock shows its preferences as they were: {status['dock']}")
    check(not status["dock"]["overrideStateSaved"], "nothing is left to restore")
    check(status["dock"]["restartCount"] >= 2, "the Dock restarted to hide and to come back")
    check(status.get("preferencesFlushed") is True, "the preferences were flushed before the end")
    check(shell.status().get("state") == "exited", "the report ends with the shell")



def viewable_windows():
    """Top-level windows shown on the screen as (x, y, width, height) in X coordinates (origin top
    left)."""
    text = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, check=True).stdout
    shown = []
    for match in re.finditer(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", text, re.M):
        xid, w, h, x, y = match.group(1), *map(int, match.groups()[1:])
        state = subprocess.run(["xwininfo", "-id", xid], capture_output=True, text=True).stdout
        # A panel kept drawn while out stands with only its corner pixel on the screen.
        if "IsViewable" in state and x + w > 1 and y + h > 1:
            shown.append((x, y, w, h))
    return shown


def window_of_size(size):
    return [w for w in viewable_windows() if (w[2], w[3]) == size]


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)


def click_at(x, y):
    xdotool("mousemove", "--sync", str(int(x)), str(int(y)))
    xdotool("click", "1")


def screenshot(directory, name):
    if directory:
        xdotool("mousemove", "--sync", "960", "200")  # no tooltip in the picture
        subprocess.run(["import", "-window", "root", os.path.join(directory, name)], check=True)


def click_until(shell, what, place, shown):
    """Clicks at place() (X root coordinates, from the page's latest report) until shown() holds. It
    clicks again only once the place has moved since the last click: that click met whatever stood
    there before, while a click on the right place is left to take effect however slowly."""
    clicked = [None]

    def attempt():
        value = shown()
        if value:
            return value
        where = place()
        if where != clicked[0]:
            click_at(*where)
            clicked[0] = where
        return None
    return shell.wait_for(what, attempt)


def center_on_screen(button, taskbar_frame, screen_height):
    """The X root coordinates of a button's centre, from its rectangle in the taskbar's page."""
    x = taskbar_frame["x"] + button["x"] + button["width"] / 2
    top_of_taskbar = screen_height - (taskbar_frame["y"] + taskbar_frame["height"])
    return x, top_of_taskbar + button["y"] + button["height"] / 2


def write_picture(path, shell=None):
    """A picture of the whole screen at `path` (its folder made), with the pointer out of the way;
    given the shell, taken once the screen has stopped changing, so no panel is caught mid-paint."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    xdotool("mousemove", "--sync", "10", "10")
    if shell is None:
        subprocess.run(["import", "-window", "root", path], check=True)
    else:
        width, height = root_size()
        settled_picture(shell, (0, 0, width, height), path)
    check(png_size(path)[0] > 0, f"the picture {os.path.basename(path)} was written")


def end_shell(shell):
    """SIGTERM, and the shell's report that it ended with status 0."""
    shell.process.send_signal(signal.SIGTERM)
    status = shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0 and status.get("status") == 0, f"the shell ended with status 0: {status}")


def latest(shell, what, name):
    """The latest page report of that event name, waiting for the first."""
    shell.wait_for(what, lambda: shell.automation_event(name))
    return shell.automation_events(name)[-1]


def taskbar_band_top(shell, screen_height):
    """The X root row of the top edge of the first taskbar's band, as EMPTY_AREA_SCRIPT reported it."""
    area = latest(shell, "the taskbar's empty area", "emptyArea")
    taskbar = area["taskbarFrames"][0]["frame"]
    return screen_height - (taskbar["y"] + taskbar["height"])


def empty_area_point(shell, screen_height):
    """The X root coordinates of the middle of the taskbar's empty area, as EMPTY_AREA_SCRIPT last reported it."""
    area = latest(shell, "the taskbar's empty area", "emptyArea")
    taskbar = area["taskbarFrames"][0]["frame"]
    top_of_taskbar = taskbar_band_top(shell, screen_height)
    return int(taskbar["x"] + area["x"] + area["width"] / 2), int(top_of_taskbar + area["y"] + area["height"] / 2)


def serve_loopback(handler_class):
    """Serves HTTP on 127.0.0.1 with the handler class on a thread of its own; returns (server, port)."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_class)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, server.server_address[1]


def grab(region, path):
    """A picture of the screen's rectangle (x, y, width, height) in X coordinates, written to path."""
    x, y, w, h = region
    subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path], check=True)


def differing_pixels(first, second, fuzz="4%"):
    """How many pixels of two pictures of one size differ by more than `fuzz` of the full range."""
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", fuzz, first, second, "null:"],
                            capture_output=True, text=True)
    if result.returncode not in (0, 1):
        raise AssertionError(f"compare failed: {result.stderr}")
    return int(float(result.stderr.split()[0]))


def settled_picture(shell, region, path):
    """A picture of the region once the screen there has stopped changing: two pictures in a row
    alike to the pixel, so transitions and late paints are over."""
    previous = path + ".previous.png"
    grab(region, previous)

    def settled():
        grab(region, path)
        if differing_pixels(previous, path, fuzz="0%") == 0:
            return True
        os.replace(path, previous)
        return False

    shell.wait_for("the picture to settle", settled)
    os.remove(previous)
    return path


def assert_same_picture(changed, fresh, what, tolerance=0.002):
    """A panel after a change against a fresh rendering of the same state: no more than a sliver of
    pixels may differ (a caret, a focus ring), where an earlier state left behind differs widely."""
    w, h = png_size(changed)
    differing = differing_pixels(changed, fresh)
    check(differing <= tolerance * w * h,
          f"{what}: {differing} of {w * h} pixels differ between {changed} and {fresh}")

