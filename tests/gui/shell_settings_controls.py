#!/usr/bin/env python3
"""The real quorvantile binary's settings window changing the taskbar, on the current (virtual) X
display.

The taskbar's page opens the settings window. There the alignment control, shown in words, is
switched to "Left" as the user would (the choice, then its change); the settings store answers and
the taskbar follows: its buttons stand at its left end. Then a settings search result is opened
("search.open" with a tab and an anchor) and the window lands on that control, with its tab
selected and the control focused. Last, an AI key typed into its box is stored and the window says
so, never showing the key.

    shell_settings_controls.py BINARY [SCREENSHOT]      (run by ctest under tests/gui/with-xvfb)

With SCREENSHOT, a picture of the screen with the settings window is written there.
"""
import sys
from shellkit import PAGE_HELPERS, check, end_shell, finish, run_shell, write_picture

SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""
  const firstApp = () => document.querySelector('.taskbar-app');
  try {
    if (window.qvt.kind === 'taskbar') {
      const panel = await until('the taskbar settings', () => {
        const node = document.querySelector('.panel-taskbar');
        return node && node.dataset.settings === 'loaded' && firstApp() ? node : null;
      });
      report({ event: 'taskbar', alignment: panel.dataset.alignment, firstApp: rect(firstApp()) });
      window.qvt.onEvent('settings.changed', async (snapshot) => {
        if (snapshot.taskbar.alignment !== 'left') return;
        await until('the taskbar to follow', () => panel.dataset.alignment === 'left');
        report({ event: 'taskbarFollowed', alignment: panel.dataset.alignment, firstApp: rect(firstApp()),
                 width: panel.getBoundingClientRect().width });
        await window.qvt.call('search.open', { kind: 'settings', title: 'Taskbar size', subtitle: 'Settings > Taskbar',
                                               settingsTab: 'taskbar', settingsAnchor: 'taskbar-size' });
      });
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'settings' });
      return;
    }
    if (window.qvt.kind !== 'settings') return;
    const panel = await until('the settings', () => document.querySelector('.panel-settings[data-state="loaded"]'));
    const alignment = document.getElementById('taskbar-alignment');
    const choice = (select) => select.options[select.selectedIndex].textContent;
    const words = [...alignment.options].map((option) => option.textContent);
    report({ event: 'settingsShown', tab: panel.dataset.tab, alignment: alignment.value, shown: choice(alignment), words,
             gesture: choice(document.getElementById('trackpad-gesture')) });
    alignment.value = 'left';
    alignment.dispatchEvent(new Event('change', { bubbles: true }));
    await until('the answered setting', () => alignment.value === 'left' && !alignment.closest('.settings-row')
      .querySelector('.settings-error'));
    document.querySelector('.settings-nav-item[data-tab="trackpad"]').click();
    await until('the navigation', () => panel.dataset.anchor === 'taskbar-size');
    report({ event: 'landed', tab: panel.dataset.tab, anchor: panel.dataset.anchor, focused: document.activeElement.id,
             visible: !document.querySelector('.settings-page[data-tab="taskbar"]').hidden });
    // The AI key: stored from its box, which empties at once; the window says a key is stored.
    document.querySelector('.settings-nav-item[data-tab="ai"]').click();
    const section = document.querySelector('.settings-ai');
    await until('the key status', () => section.dataset.hasKey === 'false');
    const input = document.getElementById('ai-key');
    input.value = '  sk-test-key-0123  ';
    input.form.requestSubmit();
    const emptied = input.value;
    await until('the stored key', () => section.dataset.hasKey === 'true');
    report({ event: 'aiKey', emptied, status: section.querySelector('.settings-ai-status').textContent,
             shown: section.textContent.includes('sk-test'), type: input.type, hasKey: (await window.qvt.call('ai.status')).hasKey });
    // Back on the taskbar's tab for the picture.
    document.querySelector('.settings-nav-item[data-tab="taskbar"]').click();
    report({ event: 'final', tab: panel.dataset.tab });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""


def run(shell):
    taskbar = shell.wait_for("the taskbar", lambda: shell.automation_event("taskbar"))
    check(taskbar["alignment"] == "center", f"the taskbar starts centred: {taskbar}")

    shown = shell.wait_for("the settings window", lambda: shell.automation_event("settingsShown"))
    check(shown["tab"] == "taskbar" and shown["alignment"] == "center", f"the taskbar's tab shows first: {shown}")
    check(shown["shown"] == "Centre" and shown["words"] == ["Centre", "Left"], f"the alignment reads in words: {shown}")
    check(shown["gesture"] == "Three-finger tap", f"the gesture reads in words, not its raw name: {shown}")

    followed = shell.wait_for("the taskbar to follow", lambda: shell.automation_event("taskbarFollowed"))
    check(followed["alignment"] == "left", f"the taskbar is aligned left: {followed}")
    check(followed["firstApp"]["x"] <= taskbar["firstApp"]["x"] and followed["firstApp"]["x"] < followed["width"] / 4,
          f"the application buttons stand at the left: {taskbar['firstApp']} -> {followed['firstApp']}")

    landed = shell.wait_for("the search result to land", lambda: shell.automation_event("landed"))
    check(landed["tab"] == "taskbar" and landed["visible"], f"the result's tab is selected again: {landed}")
    check(landed["focused"] == "taskbar-size", f"the result's control has the keyboard: {landed}")

    key = shell.wait_for("the AI key", lambda: shell.automation_event("aiKey"))
    check(key["emptied"] == "" and key["type"] == "password", f"the key's box hides it and empties once sent: {key}")
    check(key["hasKey"] is True and "stored" in key["status"] and not key["shown"],
          f"the window says a key is stored without showing it: {key}")

    shell.wait_for("the taskbar's tab again", lambda: shell.automation_event("final"))
    if len(sys.argv) > 2:
        write_picture(sys.argv[2], shell)

    end_shell(shell)


if __name__ == "__main__":
    run_shell(run, automation_script=SCRIPT, screenshot=False)
    finish()
