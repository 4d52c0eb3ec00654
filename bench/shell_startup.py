#!/usr/bin/env python3
"""Start-up of the whole shell beside the floor under it, in one run: process start to the first
frame that shows the taskbar's application buttons, and the resident memory of the native process
and of its web content processes at that moment and again a few seconds later, once the start-up's
work has settled; for the shell and for bench/floor/webview_floor (one undecorated window, one web
view, one script-message handler, a blank page that posts from its first animation frame).

    bench/shell_startup.py [--floor PATH] [--runs N] [--settle SECONDS] [--acceleration VALUE]
                           [--flyouts-on-demand] [SHELL] [RUNS]

SHELL defaults to the release build's program, the floor to the release build's webview_floor,
RUNS to 7, SETTLE to 5 seconds. Needs an X display; without one, run it under tests/gui/with-xvfb.
The programs take turns (shell, floor at the acceleration policy the shell chose, floor at the
engine's default) so that a change of load on the machine falls on all of them alike. The ratio
that counts is the like-for-like one, shell against the floor at the shell's own policy: it is
printed first; the ratio to the floor at the engine's default follows. Medians, with the load
average. The environment's WEBKIT_DISABLE_COMPOSITING_MODE is left out, as it would override the
policy of both programs: the floor takes the policy it is given and the shell chooses its own (or
takes --acceleration, passed on as --webview-acceleration). --flyouts-on-demand is passed on to the
shell, which then makes no flyout ahead: the settled figures with and without it show what the
flyouts made ahead cost.

Each shell run starts on the built-in scenario with fresh preferences; the time runs from just
before the process is started to the animation frame in which the taskbar page first holds an
application button ("taskbarButtonsShown" in the shell's status report, on the same monotonic
clock). Each floor run ends at the "rendered" line it prints. Memory is VmRSS: the native process,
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


class Sample:
    """One program's run: seconds to its first frame, memory then and after settling, its policy."""

    def __init__(self, seconds, memory, settled, policy):
        self.seconds = seconds
        self.native, self.web = memory
        self.settled_native, self.settled_web = settled
        self.policy = policy
        self.probe_ms = None


def settled_memory(process, settle_seconds):
    time.sleep(settle_seconds)
    if process.poll() is not None:
        raise RuntimeError(f"{process.args[0]} ended while settling")
    return memory_of(process)


def read_status(status_path):
    try:
        with open(status_path) as f:
            return json.load(f)
    except (FileNotFoundError, json.JSONDecodeError):
        return {}


def shell_run(binary, acceleration, settle_seconds, flyouts_on_demand=False):
    with tempfile.TemporaryDirectory() as workdir:
        status_path = os.path.join(workdir, "status.json")
        arguments = [binary, "--status-file", status_path, "--log-level", "error",
                     "--preferences-dir", os.path.join(workdir, "preferences")]
        if acceleration:
            arguments += ["--webview-acceleration", acceleration]
        if flyouts_on_demand:
            arguments.append("--flyouts-on-demand")
        started = time.monotonic()
        process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=measured_environment(workdir))
        try:
            give_up = started + DEADLINE_SECONDS
            status = {}
            while "taskbarButtonsShown" not in status and time.monotonic() < give_up and process.poll() is None:
                status = read_status(status_path)
                if "taskbarButtonsShown" not in status:
                    time.sleep(POLL_SECONDS)
            if "taskbarButtonsShown" not in status:
                raise RuntimeError("the shell's taskbar never showed its application buttons")
            memory = memory_of(process)
            policy = status.get("webViewAcceleration", {}).get("policy", "?")
            seconds = status["taskbarButtonsShown"]["monotonicSeconds"] - started
            sample = Sample(seconds, memory, settled_memory(process, settle_seconds), policy)
            sample.probe_ms = status.get("webViewAcceleration", {}).get("displayProbeMilliseconds")
            return sample
        finally:
            stop(process)


def floor_run(binary, acceleration, settle_seconds):
    with tempfile.TemporaryDirectory() as workdir:
        started = time.monotonic()
        process = subprocess.Popen([binary, "--acceleration", acceleration], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, env=measured_environment(workdir), text=True)
        try:
            line = process.stdout.readline().split()
            if len(line) != 2 or line[0] != "rendered":
                raise RuntimeError("the floor never rendered")
            memory = memory_of(process)
            return Sample(float(line[1]) - started, memory, settled_memory(process, settle_seconds),
                          acceleration)
        finally:
            stop(process)


def load_average():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


ROWS = (("start-up (ms)", "seconds", 1000.0),
        ("native memory (MiB)", "native", 1 / 1024),
        ("web content memory (MiB)", "web", 1 / 1024),
        ("native memory settled (MiB)", "settled_native", 1 / 1024),
        ("web content settled (MiB)", "settled_web", 1 / 1024))


def median_of(samples, field):
    return statistics.median(getattr(s, field) for s in samples)


def print_report(shell, floor_same, floor_default, settle_seconds):
    policies = ", ".join(sorted({s.policy for s in shell}))
    print(f"shell's web view acceleration: {policies}; the like-for-like floor ran at the same policy")
    print(f"memory settled = read again {settle_seconds:g} s after the first frame")
    print(f"{'median of ' + str(len(shell)) + ' runs':<30}{'shell':>9}{'floor same':>12}{'RATIO':>8}"
          f"{'floor default':>15}{'ratio':>8}")
    for name, field, scale in ROWS:
        value = median_of(shell, field)
        same = median_of(floor_same, field)
        default = median_of(floor_default, field)
        print(f"{name:<30}{value * scale:>9.1f}{same * scale:>12.1f}{value / same:>8.2f}"
              f"{default * scale:>15.1f}{value / default:>8.2f}")
    for label, field in (("at the first frame", "native"), ("settled", "settled_native")):
        difference = (median_of(shell, field) - median_of(floor_same, field)) / 1024
        print(f"native memory {label}, shell minus floor at the same policy: {difference:+.1f} MiB")
    probes = [s.probe_ms for s in shell if s.probe_ms is not None]
    if probes:
        print(f"shell's display probe (beside its start-up on X11, part of it elsewhere): "
              f"median {statistics.median(probes):.1f} ms "
              f"over {len(probes)} runs")
    for name, samples in (("shell", shell), ("floor same", floor_same), ("floor default", floor_default)):
        print(f"  {name} start-up runs: {', '.join(f'{s.seconds * 1000:.0f}' for s in samples)} ms")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("shell", nargs="?", default="build/release/Quorvantile.app/Contents/MacOS/quorvantile")
    parser.add_argument("positional_runs", nargs="?", type=int, metavar="RUNS")
    parser.add_argument("--floor", default="build/release/bench/webview_floor")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--settle", type=float, default=5.0)
    parser.add_argument("--acceleration", choices=["auto", "never", "always", "default"])
    parser.add_argument("--flyouts-on-demand", action="store_true")
    arguments = parser.parse_args()
    if arguments.positional_runs:
        arguments.runs = arguments.positional_runs
    return arguments


def main():
    arguments = parse_arguments()
    print(f"load average before: {load_average()}")
    shell, floor_same, floor_default = [], [], []
    for _ in range(arguments.runs):
        run = shell_run(arguments.shell, arguments.acceleration, arguments.settle, arguments.flyouts_on_demand)
        if run.policy not in ("default", "never", "always"):
            raise RuntimeError(f"the shell reported an unknown acceleration policy {run.policy!r}")
        shell.append(run)
        floor_same.append(floor_run(arguments.floor, run.policy, arguments.settle))
        floor_default.append(floor_run(arguments.floor, "default", arguments.settle))
    print(f"load average after: {load_average()}")
    print_report(shell, floor_same, floor_default, arguments.settle)


if __name__ == "__main__":
    sys.exit(main())
