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
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

DEADLINE_SECONDS = 120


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


def one_run(binary):
    with tempfile.TemporaryDirectory() as workdir:
        status_path = os.path.join(workdir, "status.json")
        env = dict(os.environ, HOME=workdir, XDG_CONFIG_HOME=os.path.join(workdir, "config"))
        started = time.monotonic()
        process = subprocess.Popen([binary, "--status-file", status_path, "--log-level", "error",
                                    "--preferences-dir", os.path.join(workdir, "preferences")],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        try:
            give_up = started + DEADLINE_SECONDS
            rendered = None
            while rendered is None and time.monotonic() < give_up and process.poll() is None:
                try:
                    with open(status_path) as f:
                        rendered = json.load(f).get("taskbarRendered")
                except (FileNotFoundError, json.JSONDecodeError):
                    pass
                if rendered is None:
                    time.sleep(0.005)
            if rendered is None:
                raise RuntimeError("the taskbar never rendered")
            native = rss_kib(process.pid)
            web = children_rss_kib(process.pid)
            return rendered["monotonicSeconds"] - started, native, web
        finally:
            process.send_signal(signal.SIGTERM)
            process.wait(timeout=DEADLINE_SECONDS)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/release/Quorvantile.app/Contents/MacOS/quorvantile"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    samples = [one_run(binary) for _ in range(runs)]
    seconds = [s[0] for s in samples]
    print(f"start to first taskbar ready: median {statistics.median(seconds) * 1000:.0f} ms "
          f"(runs: {', '.join(f'{s * 1000:.0f}' for s in seconds)} ms)")
    print(f"native process resident memory after start: median {statistics.median(s[1] for s in samples) / 1024:.1f} MiB")
    print(f"its web content processes: median {statistics.median(s[2] for s in samples) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
