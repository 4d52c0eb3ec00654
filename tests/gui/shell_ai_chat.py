#!/usr/bin/env python3
"""AI chat through the real quorvantile binary, with both AI services pointed at a loopback server
this test starts, which answers as each service does (OpenAI's chat completions, Gemini's
generateContent).

A script in the taskbar's page opens the search panel; there it opens the Chat tab, saves an OpenAI
key and asks a question, asks one the server refuses, and one the server holds until this test
releases it; then it saves a Gemini key and asks again. The server checks that each request carries
the key where its service expects it.

    shell_ai_chat.py BINARY      (run by ctest under tests/gui/with-xvfb)
"""
import http.server
import json
import threading
from shellkit import PAGE_HELPERS, check, end_shell, finish, run_shell, serve_loopback

OPENAI_KEY = "sk-loopback-test"
GEMINI_KEY = "gm-loopback-test"

SCRIPT = r"""
(async () => {
""" + PAGE_HELPERS + r"""  try {
    if (window.qvt.kind === 'taskbar') {
      window.webkit.messageHandlers.qvtShell.postMessage({ command: 'open', window: 'search' });
      return;
    }
    if (window.qvt.kind !== 'search') return;
    const chatTab = await until('the chat tab', () => [...document.querySelectorAll('.search-tab')].find((tab) => tab.textContent.includes('Chat')));
    chatTab.click();
    const chat = await until('the chat page', () => {
      const node = document.querySelector('.ai-chat');
      return node && !node.hidden && node.dataset.hasKey ? node : null;
    });
    // The chat draws itself anew at every change, so its nodes are looked up each time.
    const saveKey = async (key) => {
      if (chat.dataset.hasKey === 'true') {
        chat.querySelector('.ai-clear-key').click();
        await until('the key to be forgotten', () => chat.dataset.hasKey === 'false');
      }
      const field = await until('the key field', () => chat.querySelector('.ai-key'));
      field.value = key;
      chat.querySelector('.ai-key-form').requestSubmit();
      await until('the key to be stored', () => chat.dataset.hasKey === 'true');
    };
    const answers = () => [...chat.querySelectorAll('.ai-entry:not(.ai-question)')];
    const ask = async (text) => {
      const index = answers().length;
      const prompt = await until('the prompt', () => chat.querySelector('.ai-prompt'));
      prompt.value = text;
      prompt.dispatchEvent(new Event('input', { bubbles: true }));
      prompt.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      await until(`the entry for ${text}`, () => answers()[index]);
      return index;
    };
    const isWaiting = (index) => answers()[index].classList.contains('is-waiting');
    const answerOf = async (index) => {
      await until('an answer', () => !isWaiting(index));
      const entry = answers()[index];
      return { text: entry.textContent, isError: entry.classList.contains('ai-error') };
    };
    await saveKey('""" + OPENAI_KEY + r"""');
    report({ event: 'openai', answer: await answerOf(await ask('What is a taskbar?')) });
    report({ event: 'refused', answer: await answerOf(await ask('Please fail')) });
    const slow = await ask('Take your time');
    report({ event: 'slowAsked', waiting: isWaiting(slow) });
    report({ event: 'slow', answer: await answerOf(slow) });
    await saveKey('""" + GEMINI_KEY + r"""');
    report({ event: 'gemini', answer: await answerOf(await ask('And in one word?')) });
  } catch (error) {
    report({ event: 'failed', page: window.qvt.kind, message: String(error.message || error) });
  }
})();
"""


class AIServices:
    """The loopback server: what it was asked, and the held answer's release."""

    def __init__(self):
        self.requests = []
        self.slow_arrived = threading.Event()
        self.release_slow = threading.Event()
        services = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = json.loads(self.rfile.read(int(self.headers.get("Content-Length", "0"))) or b"{}")
                services.requests.append({"path": self.path, "authorization": self.headers.get("Authorization"),
                                          "body": body})
                status, answer = services.answer(self.path, self.headers.get("Authorization"), body)
                data = json.dumps(answer).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.server, port = serve_loopback(Handler)
        self.address = f"http://127.0.0.1:{port}"

    def answer(self, path, authorization, body):
        if path == "/v1/chat/completions":
            if authorization != f"Bearer {OPENAI_KEY}":
                return 401, {"error": {"message": "wrong key"}}
            prompt = body["messages"][0]["content"]
            if "fail" in prompt:
                return 429, {"error": {"message": "You exceeded your current quota."}}
            if "time" in prompt:
                self.slow_arrived.set()
                self.release_slow.wait()
            return 200, {"choices": [{"message": {"role": "assistant", "content": f"  OpenAI says: {prompt}\n"}}]}
        if path == f"/v1beta/models/gemini-1.5-flash:generateContent?key={GEMINI_KEY}" and authorization is None:
            prompt = body["contents"][0]["parts"][0]["text"]
            return 200, {"candidates": [{"content": {"parts": [{"text": f"Gemini says: {prompt}"}]}}]}
        return 404, {"error": {"message": f"no such service: {path}"}}


def check_chat(services):
    def test(shell):
        def event(name):
            return shell.wait_for(name, lambda: shell.automation_event(name))

        shell.wait_for("the taskbar to render", lambda: shell.status().get("taskbarRendered"))
        check(event("openai")["answer"] == {"text": "OpenAI says: What is a taskbar?", "isError": False},
              f"OpenAI's answer is shown, trimmed: {shell.automation_event('openai')}")
        refused = event("refused")["answer"]
        check(refused["isError"] and "You exceeded your current quota." in refused["text"],
              f"the service's refusal is shown as an error: {refused}")

        check(event("slowAsked")["waiting"], "the slow question waits for its answer")
        shell.wait_for("the slow question to reach the server", services.slow_arrived.is_set)
        check(shell.automation_event("slow") is None, "no answer arrives while the server holds it")
        services.release_slow.set()
        check(event("slow")["answer"] == {"text": "OpenAI says: Take your time", "isError": False},
              f"the held answer arrives once released: {shell.automation_event('slow')}")

        check(event("gemini")["answer"] == {"text": "Gemini says: And in one word?", "isError": False},
              f"Gemini's answer is shown: {shell.automation_event('gemini')}")
        check([r["path"].split("?")[0] for r in services.requests] ==
              ["/v1/chat/completions"] * 3 + ["/v1beta/models/gemini-1.5-flash:generateContent"],
              f"each question reached its service once: {[r['path'] for r in services.requests]}")
        check(OPENAI_KEY not in shell.output() and GEMINI_KEY not in shell.output(), "no key reached the log")

        end_shell(shell)
    return test


if __name__ == "__main__":
    services = AIServices()
    try:
        run_shell(check_chat(services), automation_script=SCRIPT, screenshot=False,
                  extra_arguments=["--ai-endpoint", services.address])
    finally:
        services.release_slow.set()
        services.server.shutdown()
    finish()
