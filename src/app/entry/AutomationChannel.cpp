/*
 * Hands a page's dictionary messages to the listener and supplies two self-starting scripts that
 * post such messages once the taskbar's page reaches a certain state. Each script checks again at
 * every animation frame and has no limit, so a state that never comes means no message rather than
 * an error.
 */
#include "app/entry/AutomationChannel.h"

namespace qvt {

void AutomationChannel::didReceiveScriptMessage(const ScriptMessage& message) {
    if (message.kind != ScriptMessage::BodyKind::dictionary || !message.body || !listener_) return;
    auto object = JSONValue::decodeObject(*message.body);
    if (!object) return;
    // The sender is null when the web view has gone by the time its message is handled, so the
    // listener has to allow for that.
    listener_(*object, message.webView.lock());
}

std::string AutomationChannel::taskbarRenderedProbeScript() {
    return R"js((function probe() {
  const panel = document.querySelector('.panel-taskbar');
  const state = panel ? panel.dataset.settings : undefined;
  if (state === 'loaded' || state === 'failed') {
    window.webkit.messageHandlers.qvtShell.postMessage({ event: 'taskbarRendered', settings: state });
    window.requestAnimationFrame(function buttons() {
      if (document.querySelector('.taskbar-app')) {
        window.webkit.messageHandlers.qvtShell.postMessage({ event: 'taskbarButtonsShown' });
      } else {
        window.requestAnimationFrame(buttons);
      }
    });
  } else {
    window.requestAnimationFrame(probe);
  }
})();)js";
}

// A page without pictures passes the check at once and reports 0 images. The nested frame requests
// matter because a callback runs before its own frame is drawn; only the second one follows a
// drawn frame.
std::string AutomationChannel::taskbarIconsLoadedProbeScript() {
    return R"js((function probe() {
  const images = [...document.images];
  const loaded = images.every((image) => image.getAttribute('src') && image.complete);
  if (!loaded) {
    window.requestAnimationFrame(probe);
    return;
  }
  window.requestAnimationFrame(() => window.requestAnimationFrame(() => {
    window.webkit.messageHandlers.qvtShell.postMessage({ event: 'taskbarIconsLoaded', images: images.length });
  }));
})();)js";
}

}  // namespace qvt
