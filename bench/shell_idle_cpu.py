#!/usr/bin/env python3
"""Processor use of the idle shell beside the idle floor under it: the share of one core each
program's processes spend while nothing happens, after its page is ready.

    bench/shell_idle_cpu.py [--threads] [--floor PATH | --no-floor] [BINARY] [SECONDS] [SETTLE] [SCENARIO]
        (default: the release build, 60 s, 5 s, the built-in scenario; the release build's
        webview_floor; --threads also gives each native thread's run time and wake-ups)

bench/scenarios/fifty-windows.json is a desktop of 50 windows with Accessibility granted, so the
window list and the overlap guard read all of them while the shell idles.

Needs an X display; without one, run it under tests/gui/with-xvfb. Starts the shell on the built-in
scenario with fresh preferences, waits until the taskbar page has rendered, lets start-up work
settle for SETTLE seconds, then reads its processes' run time at the start and end of SECONDS of
idleness. Then the same for bench/floor/webview_floor (one web view showing a blank page) at the
acceleration policy the shell chose, so the two are like for like.

Run time is the scheduler's own count in nanoseconds (/proc/PID/task/TID/schedstat, every thread),
printed as a percentage of one core; the clock-tick figure of /proc/PID/stat (utime + stime, 10 ms
ticks, so one tick in 60 s is 0.017 %) follows it, as it was printed before. Wake-ups are context
switches per second (threads that end meanwhile are left out). Web content is the sum over the
program's descendants (its web content and network processes).
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

from shell_process import DEFAULT_BINARY, ShellRun, child_pids, proc_stat_fields

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """Processor time so far in clock ticks: utime and stime, fields 14 and 15 of the stat line."""
    try:
        fields = proc_stat_fields(pid)
    except (FileNotFoundError, ProcessLookupError):
        return 0.0
    return (int(fields[11]) + int(fields[12])) / TICKS_PER_SECOND


def threads_of(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return []


def thread_counts(pid):
    """(run time in seconds, context switches) so far of each thread of the process, by thread id."""
    counts = {}
    for thread in threads_of(pid):
        try:
            with open(f"/proc/{pid}/task/{thread}/schedstat") as f:
                run_nanoseconds = int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{thread}/status") as f:
                switches = sum(int(line.split()[1]) for line in f
                               if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")))
        except (FileNotFoundError, ProcessLookupError, ValueError, IndexError):
            continue
        counts[(pid, thread)] = (run_nanoseconds / 1e9, switches)
    return counts


class Sample:
    """What the processes had spent at one moment: clock ticks of the whole processes (dead threads
    included) and each live thread's run time and switches."""

    def __init__(self, pids):
        self.ticks = sum(cpu_seconds(pid) for pid in pids)
        self.threads = {}
        for pid in pids:
            self.threads.update(thread_counts(pid))


def between(before, after):
    """Run time and switches of the threads alive at the end; a thread that ended meanwhile is not
    counted, one that began meanwhile counts whole."""
    run = sum(spent - before.threads.get(key, (0, 0))[0] for key, (spent, _) in after.threads.items())
    switches = sum(count - before.threads.get(key, (0, 0))[1] for key, (_, count) in after.threads.items())
    return run, switches


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


class Idle:
    """One program's idle figures: native and web content, each as run time share and wake-ups."""

    def __init__(self, native_before, native_after, web_before, web_after, seconds):
        self.seconds = seconds
        self.native = between(native_before, native_after)
        self.native_ticks = native_after.ticks - native_before.ticks
        self.web = between(web_before, web_after)
        self.web_ticks = web_after.ticks - web_before.ticks
        self.native_threads = (native_before.threads, native_after.threads)

    def line(self, name, run_switches, ticks, processes=""):
        run, switches = run_switches
        return (f"{name}{processes}: {run / self.seconds * 100:.3f} % of one core "
                f"({ticks / self.seconds * 100:.3f} % by clock ticks), "
                f"{switches / self.seconds:.1f} context switches per second")


def measure(pid, seconds):
    web = child_pids(pid)
    load_before = load_average()
    native_before, web_before = Sample([pid]), Sample(web)
    started = time.monotonic()
    time.sleep(seconds)
    native_after, web_after = Sample([pid]), Sample(web)
    idle = Idle(native_before, native_after, web_before, web_after, time.monotonic() - started)
    idle.web_count = len(web)
    idle.load = (load_before, load_average())
    idle.names = thread_names(pid)
    return idle


def thread_names(pid):
    names = {}
    for thread in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{thread}/comm") as f:
                names[(pid, thread)] = f.read().strip()
        except (FileNotFoundError, ProcessLookupError):
            continue
    return names


def report_threads(idle):
    """Each native thread's run time and wake-ups per second, busiest first, by thread name."""
    before, after = idle.native_threads
    rows = []
    for key, (spent, count) in after.items():
        if key not in idle.names:
            continue
        was_spent, was_count = before.get(key, (0, 0))
        rows.append(((spent - was_spent) / idle.seconds, (count - was_count) / idle.seconds, idle.names[key], key[1]))
    for run, rate, name, thread in sorted(rows, reverse=True):
        if rate >= 0.05 or run >= 1e-5:
            print(f"  {name} ({thread}): {run * 1e6:.0f} us/s, {rate:.1f} wake-ups per second")


def report(title, idle, by_thread):
    print(f"{title}: idle for {idle.seconds:.1f} s; load average before {idle.load[0]}, after {idle.load[1]}")
    print("  " + idle.line("native process", idle.native, idle.native_ticks))
    if by_thread:
        report_threads(idle)
    print("  " + idle.line("web content", idle.web, idle.web_ticks, f" ({idle.web_count} processes)"))


def shell_idle(binary, scenario, seconds, settle):
    with ShellRun(binary, scenario) as shell:
        shell.wait_for_taskbar()
        time.sleep(settle)
        idle = measure(shell.pid, seconds)
        if shell.process.poll() is not None:
            raise RuntimeError("the shell ended while it was measured")
        with open(shell.status_path) as f:
            idle.policy = json.load(f).get("webViewAcceleration", {}).get("policy", "default")
    return idle


def floor_idle(binary, policy, seconds, settle):
    with tempfile.TemporaryDirectory() as workdir:
        env = dict(os.environ, HOME=workdir, XDG_CONFIG_HOME=os.path.join(workdir, "config"))
        process = subprocess.Popen([binary, "--acceleration", policy], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, env=env, text=True)
        try:
            if not process.stdout.readline().startswith("rendered"):
                raise RuntimeError("the floor never rendered")
            time.sleep(settle)
            idle = measure(process.pid, seconds)
            if process.poll() is not None:
                raise RuntimeError("the floor ended while it was measured")
            return idle
        finally:
            process.send_signal(signal.SIGTERM)
            process.wait(timeout=60)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--threads", action="store_true")
    parser.add_argument("--floor", default="build/release/bench/webview_floor")
    parser.add_argument("--no-floor", action="store_true")
    parser.add_argument("binary", nargs="?", default=DEFAULT_BINARY)
    parser.add_argument("seconds", nargs="?", type=float, default=60.0)
    parser.add_argument("settle", nargs="?", type=float, default=5.0)
    parser.add_argument("scenario", nargs="?")
    options = parser.parse_args()
    shell = shell_idle(options.binary, options.scenario, options.seconds, options.settle)
    report(f"shell (policy {shell.policy})", shell, options.threads)
    if options.no_floor:
        return
    floor = floor_idle(options.floor, shell.policy, options.seconds, options.settle)
    report(f"floor (policy {shell.policy})", floor, options.threads)
    for name, ours, theirs in (("native", shell.native[0], floor.native[0]), ("web content", shell.web[0], floor.web[0])):
        ours, theirs = ours / shell.seconds, theirs / floor.seconds
        ratio = f"{ours / theirs:.2f}x the floor" if theirs > 0 else "the floor spent nothing"
        print(f"{name}: {ours * 100:.3f} % against {theirs * 100:.3f} %: {ratio}")


if __name__ == "__main__":
    main()
