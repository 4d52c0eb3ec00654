"""Starting the built shell for the scripts in bench/: one run on the built-in scenario with fresh
preferences in a private home folder, up to the moment its taskbar is ready, then SIGTERM.

    with ShellRun(binary) as shell:
        rendered = shell.wait_for_taskbar()   # the "taskbarRendered" entry of the status report
        ... measure shell.pid ...
"""
import json
import os
import signal
import subprocess
import tempfile
import time

DEADLINE_SECONDS = 120
DEFAULT_BINARY = "build/release/Quorvantile.app/Contents/MacOS/quorvantile"


def proc_stat_fields(pid):
    """The fields of /proc/PID/stat after the command name (field 3, the state, comes first)."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()


def child_pids(pid):
    """Every process whose parent is `pid`, and theirs, depth first."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if int(proc_stat_fields(int(entry))[1]) == pid:
                found.append(int(entry))
                found.extend(child_pids(int(entry)))
        except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
            continue
    return found


class ShellRun:
    def __init__(self, binary=DEFAULT_BINARY, scenario=None):
        self.binary = binary
        self.scenario = scenario
        self.process = None
        self.started = None

    def __enter__(self):
        self._workdir = tempfile.TemporaryDirectory()
        workdir = self._workdir.name
        self.status_path = os.path.join(workdir, "status.json")
        env = dict(os.environ, HOME=workdir, XDG_CONFIG_HOME=os.path.join(workdir, "config"))
        self.started = time.monotonic()
        arguments = [self.binary, "--status-file", self.status_path, "--log-level", "error",
                     "--preferences-dir", os.path.join(workdir, "preferences")]
        if self.scenario:
            arguments += ["--scenario", self.scenario]
        self.process = subprocess.Popen(arguments,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        return self

    def __exit__(self, *exc):
        try:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=DEADLINE_SECONDS)
        finally:
            self._workdir.cleanup()
        return False

    @property
    def pid(self):
        return self.process.pid

    def wait_for_taskbar(self):
        """Polls the status report until the taskbar page has rendered the settings it asked for."""
        give_up = self.started + DEADLINE_SECONDS
        while time.monotonic() < give_up and self.process.poll() is None:
            try:
                with open(self.status_path) as f:
                    rendered = json.load(f).get("taskbarRendered")
            except (FileNotFoundError, json.JSONDecodeError):
                rendered = None
            if rendered is not None:
                return rendered
            time.sleep(0.005)
        raise RuntimeError("the taskbar never rendered")
