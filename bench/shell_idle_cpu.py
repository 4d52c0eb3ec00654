#!/usr/bin/env python3
"""Processor use of the idle shell: the share of one core the native process spends while nothing
happens, after its taskbar is ready.

    bench/shell_idle_cpu.py [--threads] [BINARY] [SECONDS] [SETTLE] [SCENARIO]
        (default: the release build, 60 s, 5 s, the built-in scenario; --threads also gives each
        native thread's context switches per second)

bench/scenarios/fifty-windows.json is a desktop of 50 windows with Accessibility granted, so the
window list and the overlap guard read all of them while the shell idles.

Needs an X display; without one, run it under tests/gui/with-xvfb. Starts the shell on the built-in
scenario with fresh preferences, waits until the taskbar page has rendered, lets start-up work
settle for SETTLE seconds, then reads the native process's processor time (utime + stime of
/proc/PID/stat, all its threads) at the start and end of SECONDS of idleness and prints it as a
percentage of one core, with its context switches per second (each one a wake-up of a thread;
threads that end meanwhile are left out), the same for its web content processes, and the load
average around the measurement. Processor time comes in clock ticks (10 ms at 100 Hz): over 60 s
one tick is 0.017 % of a core.
"""
import os
import sys
import time

from shell_process import DEFAULT_BINARY, ShellRun, child_pids, proc_stat_fields

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    try:
        fields = proc_stat_fields(pid)
    except (FileNotFoundError, ProcessLookupError):
        return 0.0
    # utime and stime are fields 14 and 15 of the line, 12 and 13 after the command name.
    return (int(fields[11]) + int(fields[12])) / TICKS_PER_SECOND


def context_switches(pid):
    """Context switches so far of each thread of the process, by thread id."""
    counts = {}
    try:
        threads = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return counts
    for thread in threads:
        try:
            with open(f"/proc/{pid}/task/{thread}/status") as f:
                counts[(pid, thread)] = sum(int(line.split()[1]) for line in f
                                            if line.startswith(("voluntary_ctxt_switches:",
                                                                "nonvoluntary_ctxt_switches:")))
        except (FileNotFoundError, ProcessLookupError):
            continue
    return counts


def sample(pids):
    switches = {}
    for pid in pids:
        switches.update(context_switches(pid))
    return sum(cpu_seconds(pid) for pid in pids), switches


def switches_between(before, after):
    """Switches of the threads alive at the end; a thread that ended meanwhile is not counted."""
    return sum(count - before.get(thread, 0) for thread, count in after.items())


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def report(name, before, after, seconds):
    cpu = (after[0] - before[0]) / seconds * 100
    switches = switches_between(before[1], after[1]) / seconds
    print(f"{name}: {cpu:.3f} % of one core, {switches:.1f} context switches per second")


def thread_names(pid):
    names = {}
    for thread in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{thread}/comm") as f:
                names[(pid, thread)] = f.read().strip()
        except (FileNotFoundError, ProcessLookupError):
            continue
    return names


def report_threads(names, before, after, seconds):
    """Context switches per second of each thread of the process, busiest first, by thread name."""
    rows = sorted(((count - before.get(key, 0)) / seconds, names.get(key, "?"), key[1])
                  for key, count in after.items() if key in names)
    for rate, name, thread in reversed(rows):
        if rate >= 0.05:
            print(f"  {name} ({thread}): {rate:.1f} per second")


def main():
    args = [arg for arg in sys.argv[1:] if arg != "--threads"]
    by_thread = len(args) < len(sys.argv) - 1
    binary = args[0] if len(args) > 0 else DEFAULT_BINARY
    seconds = float(args[1]) if len(args) > 1 else 60.0
    settle = float(args[2]) if len(args) > 2 else 5.0
    scenario = args[3] if len(args) > 3 else None
    with ShellRun(binary, scenario) as shell:
        shell.wait_for_taskbar()
        time.sleep(settle)
        web = child_pids(shell.pid)
        load_before = load_average()
        native_before, web_before = sample([shell.pid]), sample(web)
        started = time.monotonic()
        time.sleep(seconds)
        native_after, web_after = sample([shell.pid]), sample(web)
        names = thread_names(shell.pid)
        elapsed = time.monotonic() - started
        load_after = load_average()
        if shell.process.poll() is not None:
            raise RuntimeError("the shell ended while it was measured")
    print(f"idle for {elapsed:.1f} s after the taskbar was ready (+{settle:.0f} s to settle)")
    report("native process", native_before, native_after, elapsed)
    if by_thread:
        report_threads(names, native_before[1], native_after[1], elapsed)
    report(f"its web content processes ({len(web)})", web_before, web_after, elapsed)
    print(f"load average before: {load_before}, after: {load_after}")


if __name__ == "__main__":
    main()
