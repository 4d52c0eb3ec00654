#!/usr/bin/env python3
"""The real quorvantile binary on the built-in scenario, under the current (virtual) X display.

The taskbar loads and renders the settings its page asked for; a script in the page reports the
permission statuses the page was told when it loaded ("permission.changed"), asks for
"settings.snapshot" and, with its answer, sends "settings.update" of "taskbar.size", which moves the
taskbar panel (checked in the shell's own report and on the X server); SIGTERM then ends the shell
with status 0 and the simulated Dock shows its preferences as the scenario had them.

    shell_end_to_end.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import signal
from shellkit import bottom_panels, check, check_ended_in_order, finish, png_size, root_size, run_shell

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

def main():
    width, height = root_size()
    run_shell(lambda shell: run(shell, width, height), automation_script=AUTOMATION_SCRIPT)
    finish()


def run(shell, width, height):
    rendered = shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
    check(rendered.get("settings") == "loaded", "the taskbar page shows the answer to its settings request")
    check(shell.status().get("taskbarLoaded"), "the taskbar's page loaded first")
    acceleration = shell.status().get("webViewAcceleration")
    check({k: acceleration.get(k) for k in ("policy", "source")} == {"policy": "never", "source": "display"},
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


if __name__ == "__main__":
    main()
