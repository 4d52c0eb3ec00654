#!/usr/bin/env python3
"""Click to first complete frame of the start, search and quick-settings flyouts of the real shell.

    bench/flyout_first_frame.py [--rounds N] [--acceleration VALUE] [--wait SECONDS]
                                [--flyouts-on-demand] [SHELL]

SHELL defaults to the release build's program; ROUNDS (7) openings of each flyout, taking turns.
Needs an X display; run it under tests/gui/with-xvfb (1920 x 1080).

The shell starts on the built-in scenario with fresh preferences; its taskbar's page reports where
its buttons stand. WAIT seconds (3) after that, as a person would take to reach for a button, each
flyout is opened a first time; then the rounds follow. An opening clicks the flyout's button
(through the X server's test extension, so no program's start-up is timed) and reads the flyout's rectangle of the screen (where the shell places that flyout, checked
against the window that shows) back from the X server (XGetImage, through ctypes) as fast as it can
until that rectangle has stopped changing for a while: the pictures seen last (one, or two where a
caret blinks) are the complete frame. Then the flyout is closed (Escape, else a click on the desktop)
and the next opening follows once it has gone. Quick settings' live readings (figures and meters
that change at every poll) are left out of its pictures; its page says where they stand. Last,
quick settings is opened once more and its volume slider clicked at two places in turn: with the
pointer resting on the slider, the time from the press to the first picture of the slider's row
that differs is how soon the page answers a click. Per
opening two times count from the button's press (the first opening of quick settings counts its readings too): to the first picture that differs from what stood there before (the panel is on the screen,
whatever it shows) and to the first complete frame. The first openings and the medians (and the
slowest) of the later ones are printed per flyout, with the load average before and after.
--flyouts-on-demand is passed on to the shell, which then makes these flyouts only when they open.
"""
import argparse
import ctypes
import ctypes.util
import hashlib
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

DEADLINE_SECONDS = 60
# How long a rectangle must show only pictures seen before for its frame to count as complete.
SETTLED_SECONDS = 1.5

# The automation script's parts: each page runs the whole script in a function where `report`
# posts a message to the shell's status report.
QUICK_SETTINGS_PART = r"""
  // Quick settings shows live readings (processor, memory, network, ...) that change at every
  // poll: their figures and meters are left out of the pictures, the rest of the panel counts.
  if (window.qvt.kind === 'quickSettings') {
    // The page is hidden (made ahead), where timers may wait long: the readings' arrival is
    // watched instead.
    const tell = () => {
      const live = [...document.querySelectorAll('.qs-reading-value, .qs-meter')];
      if (!live.length) return false;
      const tile = document.querySelector('.qs-slider');
      if (tile) {
        const r = tile.getBoundingClientRect();
        report({ event: 'tile', kind: 'quickSettings',
                 rect: [Math.floor(r.left), Math.floor(r.top), Math.ceil(r.width), Math.ceil(r.height)] });
      }
      report({ event: 'live', kind: 'quickSettings', rects: live.map((node) => {
        const r = node.getBoundingClientRect();
        return [Math.floor(r.left), Math.floor(r.top), Math.ceil(r.width) + 1, Math.ceil(r.height) + 1];
      }) });
      return true;
    };
    if (!tell()) {
      const watch = new MutationObserver(() => { if (tell()) watch.disconnect(); });
      watch.observe(document, { childList: true, subtree: true });
    }
    return;
  }
"""
TASKBAR_PART = r"""
  if (window.qvt.kind !== 'taskbar') return;
  window.webkit.messageHandlers.qvtShell.postMessage({ command: 'follow', window: 'quickSettings' });
  const rect = (selector) => {
    const node = document.querySelector(selector);
    if (!node) return null;
    const r = node.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  };
  // The bar lays its buttons out again as its items arrive: each layout that holds for 30 frames
  // is reported, and the last one counts.
  const buttons = () => ({ start: rect('[data-flyout="start"], .taskbar-start'),
                           search: rect('[data-flyout="search"], .taskbar-search'),
                           quickSettings: rect('[data-flyout="quickSettings"], .taskbar-quickSettings') });
  let last = '';
  let unchanged = 0;
  const follow = () => {
    const now = JSON.stringify(buttons());
    unchanged = now === last ? unchanged + 1 : 0;
    last = now;
    if (unchanged === 30) report({ event: 'buttons', ...buttons() });
    requestAnimationFrame(follow);
  };
  follow();
"""


def automation_script(*parts):
    return ("(() => {\n  const report = (message) => window.webkit.messageHandlers.qvtShell.postMessage(message);\n"
            + "".join(parts) + "})();\n")


BUTTONS_SCRIPT = automation_script(QUICK_SETTINGS_PART, TASKBAR_PART)


class Screen:
    """Pictures of rectangles of the X root window, read straight from the server."""

    ZPIXMAP = 2

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("flyout_first_frame: no X display")
        self.root = self.x11.XDefaultRootWindow(self.display)

    def digest(self, region, masks=()):
        x, y, w, h = region
        image = self.x11.XGetImage(self.display, self.root, x, y, w, h, 0xFFFFFFFF, self.ZPIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        # XImage: width, height, xoffset, format, data (char*), ... bytes_per_line at a fixed place.
        data = ctypes.cast(image + 16, ctypes.POINTER(ctypes.c_void_p)).contents.value
        bytes_per_line = ctypes.cast(image + 44, ctypes.POINTER(ctypes.c_int)).contents.value
        pixels = ctypes.string_at(data, bytes_per_line * h)
        if masks:
            pixels = bytearray(pixels)
            for mx, my, mw, mh in masks:
                for row in range(max(my, 0), min(my + mh, h)):
                    start = row * bytes_per_line + max(mx, 0) * 4
                    end = row * bytes_per_line + min(mx + mw, w) * 4
                    if end > start:
                        pixels[start:end] = bytes(end - start)
        digest = hashlib.blake2b(pixels, digest_size=16).digest()
        # XDestroyImage is a macro over the image's own destroy function; freeing data and the
        # structure does the same for an image the server filled.
        self.x11.XFree(data)
        self.x11.XFree(image)
        return digest


    def click(self, x, y):
        """Moves the pointer to (x, y), then presses and releases the first button straight through
        the server's test extension: the time returned is that of the press, with no program to
        start in between."""
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self.x11.XSync(self.display, 0)
        started = time.monotonic()
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        # The pointer moves on to the bare desktop: the tooltip of a button it rested on would
        # show over the flyout after half a second, and it is the taskbar's, not the flyout's.
        self.xtst.XTestFakeMotionEvent(self.display, -1, 8, 8, 0)
        self.x11.XSync(self.display, 0)
        return started


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)


def shown_windows():
    """Mapped top-level windows as (x, y, width, height)."""
    text = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    shown = []
    for line in text.splitlines():
        parts = line.split()
        if not parts or not parts[0].startswith("0x"):
            continue
        geometry = [p for p in parts if "x" in p and "+" in p]
        if not geometry:
            continue
        state = subprocess.run(["xwininfo", "-id", parts[0]], capture_output=True, text=True).stdout
        if "IsViewable" not in state:
            continue
        size, x, y = geometry[-1].replace("+", " ").split()[:3]
        w, h = size.split("x")
        # A panel kept drawn while out stands with only its corner pixel on the screen.
        if int(x) + int(w) > 1 and int(y) + int(h) > 1:
            shown.append((int(x), int(y), int(w), int(h)))
    return shown


def window_shown(region):
    return region in shown_windows()


def wait_for(what, condition):
    give_up = time.monotonic() + DEADLINE_SECONDS
    while time.monotonic() < give_up:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise SystemExit(f"flyout_first_frame: gave up waiting for {what}")


def close(screen, region, width):
    """Closes the flyout standing at `region`: Escape, else a click on the bare desktop."""
    for attempt in range(10):
        if not window_shown(region):
            return
        if attempt % 2 == 0:
            xdotool("key", "Escape")
        else:
            screen.click(width / 2, 120)
        give_up = time.monotonic() + 2
        while time.monotonic() < give_up and window_shown(region):
            time.sleep(0.05)
    raise SystemExit("flyout_first_frame: a flyout would not close")


def settle(screen, region):
    """Waits until the rectangle has shown only pictures seen before for a while."""
    seen = set()
    last_new = time.monotonic()
    while time.monotonic() - last_new < SETTLED_SECONDS:
        digest = screen.digest(region)
        if digest not in seen:
            seen.add(digest)
            last_new = time.monotonic()


def measure_press(screen, region, point):
    """Click to the first picture of `region` (a control in an open panel) that answers it: the
    pointer rests on the control first, so its hover is drawn before the press and not counted."""
    screen.xtst.XTestFakeMotionEvent(screen.display, -1, int(point[0]), int(point[1]), 0)
    screen.x11.XSync(screen.display, 0)
    settle(screen, region)
    before = screen.digest(region)
    started = time.monotonic()
    screen.xtst.XTestFakeButtonEvent(screen.display, 1, 1, 0)
    screen.xtst.XTestFakeButtonEvent(screen.display, 1, 0, 0)
    screen.x11.XSync(screen.display, 0)
    while screen.digest(region) == before:
        if time.monotonic() - started > DEADLINE_SECONDS:
            raise SystemExit("flyout_first_frame: the control never answered its click")
    answered = time.monotonic() - started
    settle(screen, region)
    return answered


def measure(screen, region, button, masks=()):
    """(click to first change, click to first complete frame) in seconds, for one opening; the
    rectangles of `masks` (in the region) are left out of its pictures."""
    before = screen.digest(region, masks)
    clicked = screen.click(*button)
    pictures = []  # (time, digest) in order
    last_new = time.monotonic()
    seen = set()
    while time.monotonic() - last_new < SETTLED_SECONDS:
        digest = screen.digest(region, masks)
        now = time.monotonic()
        pictures.append((now, digest))
        if digest not in seen:
            seen.add(digest)
            last_new = now
        if now - clicked > DEADLINE_SECONDS:
            raise SystemExit("flyout_first_frame: the flyout never settled")
    # The complete frame: every picture of the settled stretch (a caret blinks between two).
    final = {d for t, d in pictures if t >= last_new}
    complete = next(t for t, d in pictures if d in final)
    changed = next((t for t, d in pictures if d != before), complete)
    return changed - clicked, complete - clicked


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shell", nargs="?", default="build/release/Quorvantile.app/Contents/MacOS/quorvantile")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--acceleration")
    parser.add_argument("--wait", type=float, default=3.0)
    parser.add_argument("--flyouts-on-demand", action="store_true")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as workdir:
        status_path = os.path.join(workdir, "status.json")
        script_path = os.path.join(workdir, "automation.js")
        with open(script_path, "w") as f:
            f.write(BUTTONS_SCRIPT)
        arguments = [options.shell, "--status-file", status_path, "--automation-script", script_path,
                     "--preferences-dir", os.path.join(workdir, "preferences")]
        if options.acceleration:
            arguments += ["--webview-acceleration", options.acceleration]
        if options.flyouts_on_demand:
            arguments.append("--flyouts-on-demand")
        env = dict(os.environ, HOME=workdir, XDG_CONFIG_HOME=os.path.join(workdir, "config"))
        log = open(os.path.join(workdir, "shell.log"), "w")
        process = subprocess.Popen(arguments, stdout=log, stderr=subprocess.STDOUT, env=env)
        try:
            run(options, status_path)
        finally:
            process.send_signal(signal.SIGTERM)
            process.wait()


def status_of(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (FileNotFoundError, json.JSONDecodeError):
        return {}


def run(options, status_path):
    def buttons_event():
        reports = [e for e in status_of(status_path).get("automation", []) if e.get("event") == "buttons"]
        return reports[-1] if reports else None

    wait_for("the taskbar's buttons", buttons_event)
    first = buttons_event()
    taskbar = first["taskbarFrames"][0]["frame"]
    width, height = 1920, 1080
    top_of_taskbar = height - (taskbar["y"] + taskbar["height"])

    def centre(rect):
        return taskbar["x"] + rect["x"] + rect["width"] / 2, top_of_taskbar + rect["y"] + rect["height"] / 2

    screen = Screen()
    sizes = {"start": (680, 720), "search": (750, 550), "quickSettings": (420, 720)}
    time.sleep(options.wait)
    buttons = buttons_event()

    def anchored(kind):
        """Where the flyout stands once its button has anchored it: centred on the button, on top of
        the taskbar band, kept on the screen."""
        w, h = sizes[kind]
        x, _ = centre(buttons[kind])
        left = min(max(round(x - w / 2), 0), width - w)
        return left, top_of_taskbar - h, w, h

    regions = {kind: anchored(kind) for kind in sizes}

    load_before = os.getloadavg()
    first_openings = {}
    def live(kind):
        reports = [e for e in status_of(status_path).get("automation", [])
                   if e.get("event") == "live" and e.get("kind") == kind]
        return [tuple(r) for r in reports[-1]["rects"]] if reports else ()

    for kind, region in regions.items():
        first_openings[kind] = measure(screen, region, centre(buttons[kind]), live(kind))
        if not window_shown(region):
            raise SystemExit(f"flyout_first_frame: {kind} does not stand at {region}: {shown_windows()}")
        close(screen, region, width)
    # A page hears the script only once its panel has opened: from the first opening on, quick
    # settings says where its readings stand (the first opening itself counts them).
    wait_for("quick settings to say where its readings stand", lambda: live("quickSettings"))
    results = {kind: [] for kind in regions}
    for _ in range(options.rounds):
        for kind, region in regions.items():
            results[kind].append(measure(screen, region, centre(buttons[kind]), live(kind)))
            close(screen, region, width)
    # A click in an open page: quick settings' volume slider, switched on and off again.
    def tile():
        reports = [e for e in status_of(status_path).get("automation", []) if e.get("event") == "tile"]
        return reports[-1]["rect"] if reports else None

    presses = []
    region = regions["quickSettings"]
    tile_rect = wait_for("quick settings to say where its volume slider stands", tile)
    # The taskbar takes a click that comes right after its flyout closed for the closing one.
    for _ in range(10):
        measure(screen, region, centre(buttons["quickSettings"]), live("quickSettings"))
        if window_shown(region):
            break
    tile_region = (region[0] + tile_rect[0], region[1] + tile_rect[1], tile_rect[2], tile_rect[3])
    for turn in range(2 * options.rounds):
        # A quarter and three quarters along the row, in turn, so every click moves the slider.
        along = 0.35 if turn % 2 == 0 else 0.75
        point = (tile_region[0] + tile_region[2] * along, tile_region[1] + tile_region[3] / 2)
        presses.append(measure_press(screen, tile_region, point))
    close(screen, region, width)
    load_after = os.getloadavg()

    print(f"load average before {load_before[0]:.2f}, after {load_after[0]:.2f} (1 min)")
    print(f"{'flyout':<14}{'first: on screen ms':>21}{'complete ms':>13}"
          f"{'later: rounds':>15}{'on screen ms':>14}{'complete ms':>13}{'slowest ms':>12}")
    for kind, rounds in results.items():
        first_shown, first_complete = first_openings[kind]
        shown = statistics.median(r[0] for r in rounds) * 1000
        complete = statistics.median(r[1] for r in rounds) * 1000
        slowest = max(r[1] for r in rounds) * 1000
        print(f"{kind:<14}{first_shown * 1000:>21.0f}{first_complete * 1000:>13.0f}"
              f"{len(rounds):>15}{shown:>14.0f}{complete:>13.0f}{slowest:>12.0f}")
    print(f"a click on quick settings' volume slider answered on screen: median "
          f"{statistics.median(presses) * 1000:.0f} ms, slowest {max(presses) * 1000:.0f} ms "
          f"({len(presses)} clicks)")


if __name__ == "__main__":
    sys.exit(main())
