#!/usr/bin/env python3
"""Start-up of the whole shell: process start to the first taskbar ready, and the resident memory
of the native process once it is.

    bench/shell_startup.py [BINARY] [RUNS]     (default: the release build, 7 runs)

Needs an X display; without one, run it under tests/gui/with-xvfb. Each run starts the shell on the
built-in scenario with fresh preferences, takes the time from just before the process is started
to the moment the taskbar page has rendered the settings it asked for ("taskbarRendered" in the
shell's status report, on the same monotonic clock), reads VmRSS of the native process (its web
content processes are separate and reported apart), then ends the shell with SIGTERM.
"""
import statistics
import sys

from shell_process import DEFAULT_BINARY, ShellRun, child_pids


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return 0


def one_run(binary):
    with ShellRun(binary) as shell:
        rendered = shell.wait_for_taskbar()
        native = rss_kib(shell.pid)
        web = sum(rss_kib(child) for child in child_pids(shell.pid))
        return rendered["monotonicSeconds"] - shell.started, native, web


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_BINARY
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    samples = [one_run(binary) for _ in range(runs)]
    seconds = [s[0] for s in samples]
    print(f"start to first taskbar ready: median {statistics.median(seconds) * 1000:.0f} ms "
          f"(runs: {', '.join(f'{s * 1000:.0f}' for s in seconds)} ms)")
    print(f"native process resident memory after start: median {statistics.median(s[1] for s in samples) / 1024:.1f} MiB")
    print(f"its web content processes: median {statistics.median(s[2] for s in samples) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
