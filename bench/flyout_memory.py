#!/usr/bin/env python3
"""Memory of the real shell over rounds of opening and closing the start, search and quick-settings
flyouts, as a person does with the mouse.

    bench/flyout_memory.py [--rounds N] [--runs R] [--wait SECONDS] [SHELL]

SHELL defaults to the release build's program; ROUNDS (30) rounds per run, RUNS (1) shells one
after the other. Needs an X display; run it under tests/gui/with-xvfb (1920 x 1080).

The shell starts on the built-in scenario with fresh preferences, and WAIT seconds (3) after its
taskbar's page has said where its buttons stand, the rounds begin. A round opens each flyout in
turn: a click on its button (through the X server's test extension, as in
bench/flyout_first_frame.py), then, once its window shows, its picture is left to settle (its first
complete frame), and it is closed again (Escape, else a click on the desktop)
and waited for until its window has gone. After each round, with every flyout closed, the memory
is read: the resident memory (VmRSS, as bench/shell_startup.py reads it) and its anonymous part
(RssAnon: the heaps and other private memory, where whatever a round leaves behind stays) of the
native process, and their sums over the web content processes (WebKitWebProcess) below it; and
the number of the X server's top-level windows.

Printed per run: the load average, each figure after the first round and after the last, the
growth per round from the first to the last (what the first round made, the flyouts' pages among
it, does not count), the median of the growth of single rounds, and the largest single step.
With more than one run the medians over the runs close the report.
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import flyout_first_frame as flyouts  # noqa: E402
from shell_process import DEFAULT_BINARY, child_pids  # noqa: E402

WEB_CONTENT = "WebKitWebProces"  # the kernel keeps 15 characters of a command's name
FIGURES = (("native RSS", "native_rss"), ("native anon", "native_anon"),
           ("web content RSS", "web_rss"), ("web content anon", "web_anon"), ("X windows (count)", "windows"))


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def command_name(pid):
    with open(f"/proc/{pid}/comm") as f:
        return f.read().strip()


def memory_of(pid):
    """KiB: the native process's VmRSS and RssAnon, and their sums over its web content processes."""
    reading = {"native_rss": status_kib(pid, "VmRSS"), "native_anon": status_kib(pid, "RssAnon"),
               "web_rss": 0, "web_anon": 0, "web_processes": 0}
    for child in child_pids(pid):
        try:
            if command_name(child) != WEB_CONTENT:
                continue
            reading["web_rss"] += status_kib(child, "VmRSS")
            reading["web_anon"] += status_kib(child, "RssAnon")
            reading["web_processes"] += 1
        except (FileNotFoundError, ProcessLookupError):
            continue
    return reading


def top_level_windows():
    """The X server's top-level windows, shown or not: a panel let go of takes its window with it."""
    text = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    return [line for line in text.splitlines() if line.strip().startswith("0x")]


def open_and_close(screen, region, button, width):
    """Opens the flyout with a click on its button, lets its picture settle, and closes it."""
    for _ in range(10):
        screen.click(*button)
        # A click right after a closing may be taken for the closing one: then it is clicked again.
        give_up = time.monotonic() + 5
        while time.monotonic() < give_up and not flyouts.window_shown(region):
            time.sleep(0.02)
        if flyouts.window_shown(region):
            break
    else:
        raise SystemExit(f"flyout_memory: no flyout showed at {region}: {flyouts.shown_windows()}")
    flyouts.settle(screen, region)
    flyouts.close(screen, region, width)


def one_run(options):
    with tempfile.TemporaryDirectory() as workdir:
        status_path = os.path.join(workdir, "status.json")
        script_path = os.path.join(workdir, "automation.js")
        with open(script_path, "w") as f:
            # Only the taskbar reports (where its buttons stand): a report from every new page would be
            # kept in the status report and grow the native process with each round.
            f.write(flyouts.automation_script(flyouts.TASKBAR_PART))
        arguments = [options.shell, "--status-file", status_path, "--automation-script", script_path,
                     "--log-level", "error", "--preferences-dir", os.path.join(workdir, "preferences")]
        env = dict(os.environ, HOME=workdir, XDG_CONFIG_HOME=os.path.join(workdir, "config"))
        with open(os.path.join(workdir, "shell.log"), "w") as log:
            process = subprocess.Popen(arguments, stdout=log, stderr=subprocess.STDOUT, env=env)
            try:
                return rounds_of(options, process, status_path)
            finally:
                process.send_signal(signal.SIGTERM)
                process.wait()


def rounds_of(options, process, status_path):
    def automation(event):
        return [e for e in flyouts.status_of(status_path).get("automation", []) if e.get("event") == event]

    flyouts.wait_for("the taskbar's buttons", lambda: automation("buttons"))
    time.sleep(options.wait)
    buttons = automation("buttons")[-1]
    taskbar = buttons["taskbarFrames"][0]["frame"]
    width, height = 1920, 1080
    top_of_taskbar = height - (taskbar["y"] + taskbar["height"])

    def centre(rect):
        return taskbar["x"] + rect["x"] + rect["width"] / 2, top_of_taskbar + rect["y"] + rect["height"] / 2

    sizes = {"start": (680, 720), "search": (750, 550), "quickSettings": (420, 720)}

    def anchored(kind):
        w, h = sizes[kind]
        x, _ = centre(buttons[kind])
        left = min(max(round(x - w / 2), 0), width - w)
        return left, top_of_taskbar - h, w, h

    screen = flyouts.Screen()
    load_before = os.getloadavg()
    readings = []
    for _ in range(options.rounds):
        for kind in sizes:
            open_and_close(screen, anchored(kind), centre(buttons[kind]), width)
        if process.poll() is not None:
            raise SystemExit("flyout_memory: the shell ended during the rounds")
        reading = memory_of(process.pid)
        reading["windows"] = len(top_level_windows())
        readings.append(reading)
    return load_before, os.getloadavg(), readings


def growth(readings, field):
    """(per round from the first to the last, median of single rounds, largest single round) in KiB."""
    steps = [b[field] - a[field] for a, b in zip(readings, readings[1:])]
    overall = (readings[-1][field] - readings[0][field]) / len(steps)
    return overall, statistics.median(steps), max(steps)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("shell", nargs="?", default=DEFAULT_BINARY)
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--wait", type=float, default=3.0)
    options = parser.parse_args()
    if options.rounds < 2:
        parser.error("--rounds must be at least 2")

    summaries = []
    for run in range(options.runs):
        load_before, load_after, readings = one_run(options)
        first, last = readings[0], readings[-1]
        print(f"run {run + 1}: {options.rounds} rounds of start, search and quick settings; load average "
              f"before {load_before[0]:.2f}, after {load_after[0]:.2f} (1 min); "
              f"{last['web_processes']} web content processes")
        print(f"{'KiB, or count':<18}{'after round 1':>15}{'after last':>12}{'per round':>11}"
              f"{'median round':>14}{'largest':>9}")
        summary = {}
        for name, field in FIGURES:
            overall, median, largest = growth(readings, field)
            summary[field] = overall
            print(f"{name:<18}{first[field]:>15}{last[field]:>12}{overall:>+11.1f}{median:>+14.1f}{largest:>+9}")
        summaries.append(summary)
    if options.runs > 1:
        print(f"medians over {options.runs} runs, growth per round (KiB): " + ", ".join(
            f"{name} {statistics.median(s[field] for s in summaries):+.1f}" for name, field in FIGURES))


if __name__ == "__main__":
    sys.exit(main())
