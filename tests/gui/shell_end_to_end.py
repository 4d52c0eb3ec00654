#!/usr/bin/env python3
"""The real quorvantile binary on the built-in scenario, under the current (virtual) X display.

The taskbar loads and renders the settings its page asked for; a script in the page reports the
permission statuses the page was told when it loaded ("permission.changed"), asks for
"settings.snapshot" and, with its answer, sends "settings.update" of "taskbar.size", which moves the
taskbar panel (checked in the shell's own report and on the X server); SIGTERM then ends the shell
with status 0 and the simulated Dock shows its preferences as the scenario had them.

    shell_end_to_end.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

# Only guards a broken run; nothing here measures time.
DEADLINE_SECONDS = 180

# What page scripts of the end-to-end tests share: reporting to the shell, and waiting (a bounded
# number of page-timer turns) until the page shows something.
PAGE_HELPERS = r"""
  const report = (message) => window.webkit.messageHandlers.qvtShell.postMessage(message);
  const until = async (what, condition) => {
    for (let i = 0; i < 600; i += 1) {
      const value = condition();
      if (value) return value;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    throw new Error(`gave up waiting for ${what}`);
  };
  const rect = (node) => {
    const r = node.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  };
"""


AUTOMATION_SCRIPT = r"""
(async () => {
  const report = (message) => window.webkit.messageHandlers.qvtShell.postMessage(message);
  try {
    report({ event: 'permissions', statuses: window.qvt.permissions() });
    const snapshot = await window.qvt.call('settings.snapshot');
    report({ event: 'snapshot', size: snapshot.taskbar.size, theme: snapshot.taskbar.theme });
    const next = snapshot.taskbar.size === 'large' ? 'small' : 'large';
    const updated = await window.qvt.call('settings.update', { path: 'taskbar.size', value: next });
    report({ event: 'updated', size: updated.taskbar.size });
  } catch (error) {
    report({ event: 'failed', code: String(error.code || 'script_error'), message: String(error.message || error) });
  }
})();
"""

PERMISSION_KINDS = {"accessibility", "inputMonitoring", "screenRecording", "calendar", "automation", "fullDiskAccess"}
PERMISSION_STATUSES = {"granted", "denied", "notDetermined", "restricted", "unsupported"}

passed = 0


def check(condition, what):
    global passed
    if not condition:
        raise AssertionError(what)
    passed += 1


class Shell:
    """One run of the shell in its own folder, following its status report; the page script runs in
    the first taskbar once it has rendered (after the screenshot, when one is asked for)."""

    def __init__(self, binary, workdir, automation_script=AUTOMATION_SCRIPT, screenshot=True, extra_arguments=()):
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

    def wait_for(self, what, condition):
        give_up = time.monotonic() + DEADLINE_SECONDS
        while time.monotonic() < give_up:
            value = condition()
            if value:
                return value
            if self.process.poll() is not None and what != "the shell to end":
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


def run_shell(test, scenario=None, **shell_options):
    """Runs test(shell) on a fresh shell in a fresh folder, on the simulated Mac `scenario` describes
    (a dict) when one is given; on failure prints what the shell said."""
    # A process the shell started may still be writing into the folder as the shell ends; what it
    # leaves behind is no failure of the test.
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as workdir, \
            tempfile.TemporaryDirectory() as scenario_dir:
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


def main():
    width, height = root_size()
    run_shell(lambda shell: run(shell, width, height))
    print(f"{passed} passed, 0 failed")


def run(shell, width, height):
    rendered = shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    check(rendered.get("settings") == "loaded", "the taskbar page shows the answer to its settings request")
    check(shell.status().get("taskbarLoaded"), "the taskbar's page loaded first")
    acceleration = shell.status().get("webViewAcceleration")
    check(acceleration == {"policy": "never", "source": "display"},
          f"on the virtual display, which renders in software only, the web views never accelerate: {acceleration}")
    check("web view hardware acceleration: never (the display renders in software only" in shell.output(),
          "and the log says so")
    dock = rendered.get("dockPreferences", {})
    check(dock.get("autohide") is True and dock.get("autohide-delay") == 1000, f"the Dock is held: {dock}")
    frames_before = rendered.get("taskbarFrames", [])
    check(len(frames_before) == 1, f"one taskbar panel on the one display: {frames_before}")

    screenshot = shell.wait_for("the screenshot", lambda: shell.status().get("screenshot"))
    check("path" in screenshot, f"the screenshot was written: {screenshot}")
    check(png_size(shell.screenshot_path) == (width, height), "the screenshot shows the whole screen")

    permissions = shell.wait_for("the page's permission statuses", lambda: shell.automation_event("permissions"))
    statuses = permissions.get("statuses", {})
    check(set(statuses) == PERMISSION_KINDS, f"the loaded page was told every permission's status: {statuses}")
    check(set(statuses.values()) <= PERMISSION_STATUSES, f"each as one of the known statuses: {statuses}")

    snapshot = shell.wait_for("the page's settings.snapshot", lambda: shell.automation_event("snapshot"))
    check(snapshot.get("size") == "medium", f"settings.snapshot answered with the default size: {snapshot}")
    updated = shell.wait_for("the page's settings.update", lambda: shell.automation_event("updated"))
    check(updated.get("size") == "large", f"settings.update answered with the new size: {updated}")

    before = frames_before[0]["frame"]
    after = updated["taskbarFrames"][0]["frame"]
    check(after["height"] > before["height"], f"the taskbar panel grew: {before} -> {after}")
    check(after["width"] == before["width"], "and kept its width")
    on_screen = shell.wait_for("the X window to take the new frame",
                               lambda: [p for p in bottom_panels(width, height) if p[1] == after["height"]])
    check(on_screen[0][0] == height - after["height"], "the taskbar window sits on the bottom edge of the screen")

    shell.process.send_signal(signal.SIGTERM)
    status = shell.wait_for("the shell to end", lambda: shell.process.poll() is not None and shell.status().get("exit"))
    check(shell.process.returncode == 0, f"SIGTERM ends the shell with status 0, not {shell.process.returncode}")
    check(status.get("signal") == signal.SIGTERM and status.get("status") == 0, f"the shell saw SIGTERM: {status}")
    check_ended_in_order(shell, status)


def check_ended_in_order(shell, status):
    """The shell's last report: the Dock back as the scenario had it and the preferences flushed."""
    check(status["dock"]["showsScenarioPreferences"], f"the Dock shows its preferences as they were: {status['dock']}")
    check(not status["dock"]["overrideStateSaved"], "nothing is left to restore")
    check(status["dock"]["restartCount"] >= 2, "the Dock restarted to hide and to come back")
    check(status.get("preferencesFlushed") is True, "the preferences were flushed before the end")
    check(shell.status().get("state") == "exited", "the report ends with the shell")


if __name__ == "__main__":
    main()
