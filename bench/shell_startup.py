#!/usr/bin/env python3
"""Start-up of the whole shell beside the floor under it, in one run: process start to the first
taskbar rendered, and the resident memory of the native process and of its web content processes
once it has, for the shell and for bench/floor/webview_floor (one undecorated window, one web view,
one script-message handler, a blank page that posts from its first animation frame).

    bench/shell_startup.py [--floor PATH] [--runs N] [--acceleration VALUE] [SHELL] [RUNS]

SHELL defaults to the release build's program, the floor to the release build's webview_floor,
RUNS to 7. Needs an X display; without one, run it under tests/gui/with-xvfb. The programs take
turns (shell, floor, floor with acceleration never) so that a change of load on the machine falls
on all of them alike; the medians and the shell's ratios to the floor's default are printed with
the load average. The environment's WEBKIT_DISABLE_COMPOSITING_MODE is left out, as it would
override the policy of both programs: the floor keeps the engine's default and the shell chooses
its own (or takes --acceleration, passed on as --webview-acceleration).

Each shell run starts on the built-in scenario with fresh preferences; the time runs from just
before the process is started to the moment the taskbar page has rendered the settings it asked
for ("taskbarRendered" in the shell's status report, on the same monotonic clock). Each floor run
ends at the "rendered" line it prints. Memory is VmRSS, read at that moment: the native process,
and apart from it the sum over its descendants (the web content and network processes). Every
program is ended with SIGTERM and must then exit with status 0.
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

DEADLINE_SECONDS = 120
POLL_SECONDS = 0.005


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def children_rss_kib(pid):
    total = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                total += rss_kib(int(entry)) + children_rss_kib(int(entry))
        except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
            continue
    return total


def measured_environment(workdir):
    env = dict(os.environ, HOME=workdir, XDG_CONFIG_HOME=os.path.join(workdir, "config"))
    env.pop("WEBKIT_DISABLE_COMPOSITING_MODE", None)
    return env


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    status = process.wait(timeout=DEADLINE_SECONDS)
    if status != 0:
        raise RuntimeError(f"{process.args[0]} ended with status {status}")


def memory_of(process):
    return rss_kib(process.pid), children_rss_kib(process.pid)


def shell_run(binary, acceleration):
    with tempfile.TemporaryDirectory() as workdir:
        status_path = os.path.join(workdir, "status.json")
        arguments = [binary, "--status-file", status_path, "--log-level", "error",
                     "--preferences-dir", os.path.join(workdir, "preferences")]
        if acceleration:
            arguments += ["--webview-acceleration", acceleration]
        started = time.monotonic()
        process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=measured_environment(workdir))
        try:
            give_up = started + DEADLINE_SECONDS
            status = {}
            while "taskbarRendered" not in status and time.monotonic() < give_up and process.poll() is None:
                try:
                    with open(status_path) as f:
                        status = json.load(f)
                except (FileNotFoundError, json.JSONDecodeError):
                    pass
                if "taskbarRendered" not in status:
                    time.sleep(POLL_SECONDS)
            if "taskbarRendered" not in status:
                raise RuntimeError("the shell's taskbar never rendered")
            native, web = memory_of(process)
            policy = status.get("webViewAcceleration", {}).get("policy", "?")
            return status["taskbarRendered"]["monotonicSeconds"] - started, native, web, policy
        finally:
            stop(process)


def floor_run(binary, acceleration):
    with tempfile.TemporaryDirectory() as workdir:
        started = time.monotonic()
        process = subprocess.Popen([binary, "--acceleration", acceleration], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, env=measured_environment(workdir), text=True)
        try:
            line = process.stdout.readline().split()
            if len(line) != 2 or line[0] != "rendered":
                raise RuntimeError("the floor never rendered")
            native, web = memory_of(process)
            return float(line[1]) - started, native, web, acceleration
        finally:
            stop(process)


def load_average():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


def medians(samples):
    return [statistics.median(s[i] for s in samples) for i in range(3)]


def print_report(shell, floor, floor_never):
    shell_m, floor_m, never_m = medians(shell), medians(floor), medians(floor_never)
    policies = ", ".join(sorted({s[3] for s in shell}))
    print(f"{'median of ' + str(len(shell)) + ' runs':<28}{'shell':>10}{'floor':>10}{'ratio':>8}"
          f"{'floor never':>14}{'ratio':>8}")
    rows = [("start-up (ms)", 1000.0), ("native memory (MiB)", 1 / 1024), ("web content memory (MiB)", 1 / 1024)]
    for i, (name, scale) in enumerate(rows):
        print(f"{name:<28}{shell_m[i] * scale:>10.1f}{floor_m[i] * scale:>10.1f}{shell_m[i] / floor_m[i]:>8.2f}"
              f"{never_m[i] * scale:>14.1f}{never_m[i] / floor_m[i]:>8.2f}")
    print(f"native memory, shell minus floor: {(shell_m[1] - floor_m[1]) / 1024:+.1f} MiB")
    print(f"shell's web view acceleration: {policies}")
    for name, samples in (("shell", shell), ("floor", floor), ("floor never", floor_never)):
        print(f"  {name} start-up runs: {', '.join(f'{s[0] * 1000:.0f}' for s in samples)} ms")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("shell", nargs="?", default="build/release/Quorvantile.app/Contents/MacOS/quorvantile")
    parser.add_argument("positional_runs", nargs="?", type=int, metavar="RUNS")
    parser.add_argument("--floor", default="build/release/bench/webview_floor")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--acceleration", choices=["auto", "never", "always", "default"])
    arguments = parser.parse_args()
    if arguments.positional_runs:
        arguments.runs = arguments.positional_runs
    return arguments


def main():
    arguments = parse_arguments()
    print(f"load average before: {load_average()}")
    shell, floor, floor_never = [], [], []
    for _ in range(arguments.runs):
        shell.append(shell_run(arguments.shell, arguments.acceleration))
        floor.append(floor_run(arguments.floor, "default"))
        floor_never.append(floor_run(arguments.floor, "never"))
    print(f"load average after: {load_average()}")
    print_report(shell, floor, floor_never)


if __name__ == "__main__":
    sys.exit(main())
