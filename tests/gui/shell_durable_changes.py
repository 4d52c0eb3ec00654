#!/usr/bin/env python3
"""A change the page was told succeeded survives the shell being killed.

The taskbar's page pins a running application that is not pinned and sets "taskbar.size"; the
moment the page has both answers (ok:true) the shell is killed with SIGKILL, leaving it no chance to
write anything more. A second shell on the same preferences folder then shows both.

    shell_durable_changes.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import os
import signal
import tempfile
from shellkit import PAGE_HELPERS, check, finish, run_shell

CHANGE_SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  try {
    const items = await window.qvt.call('taskbar.items');
    const pinned = new Set(items.pinned.map((app) => app.bundleId));
    const app = items.running.find((candidate) => !pinned.has(candidate.bundleId));
    await window.qvt.call('taskbar.pin', { bundleId: app.bundleId });
    const updated = await window.qvt.call('settings.update', { path: 'taskbar.size', value: 'large' });
    report({ event: 'changed', bundleId: app.bundleId, size: updated.taskbar.size });
  } catch (error) {
    report({ event: 'failed', code: String(error.code || 'script_error'), message: String(error.message || error) });
  }
})();
"""

READ_SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  try {
    const items = await window.qvt.call('taskbar.items');
    const snapshot = await window.qvt.call('settings.snapshot');
    report({ event: 'read', pinned: items.pinned.map((app) => app.bundleId), size: snapshot.taskbar.size });
  } catch (error) {
    report({ event: 'failed', code: String(error.code || 'script_error'), message: String(error.message || error) });
  }
})();
"""


def main():
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as workdir:
        changed = {}

        def change(shell):
            changed.update(shell.wait_for("the page's changes", lambda: shell.automation_event("changed")))
            shell.process.send_signal(signal.SIGKILL)
            shell.process.wait()
            check(changed.get("size") == "large", f"the page was told the new size: {changed}")

        run_shell(change, workdir=workdir, automation_script=CHANGE_SCRIPT, screenshot=False)

        def read(shell):
            found = shell.wait_for("the second shell's page", lambda: shell.automation_event("read"))
            check(changed["bundleId"] in found["pinned"], f"the pin survived the kill: {found['pinned']}")
            check(found["size"] == "large", f"the setting survived the kill: {found['size']}")
            shell.process.terminate()
            shell.wait_for("the shell to end", lambda: shell.process.poll() is not None)

        os.remove(os.path.join(workdir, "status.json"))
        run_shell(read, workdir=workdir, automation_script=READ_SCRIPT, screenshot=False)
    finish()


if __name__ == "__main__":
    main()
