// WebView: a web view showing the web application, as the system sees it.
//
//   webView->evaluateJavaScript("window.dispatchEvent(...)");
//
// Identity is the shared_ptr itself: holders that must not keep a view alive keep a weak_ptr, and
// a destroyed view simply drops out of them. `identifier()` is unique for the life of the process
// and never reused, so maps keyed by it never confuse a new view with a dead one.
// Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qvt {

class WebView {
public:
    virtual ~WebView() = default;

    // Evaluates the script in the page; the result is not reported.
    virtual void evaluateJavaScript(const std::string& script) = 0;

    virtual std::uint64_t identifier() const = 0;
};

// A message the page posted to a named script message handler.
struct ScriptMessage {
    enum class BodyKind { dictionary, string, other };

    std::string handlerName;
    BodyKind kind = BodyKind::other;
    // dictionary: the platform JSON serializer's text of it, or nothing when the serializer rejected it;
    // string: the text itself; other: nothing.
    std::optional<std::string> body;
    std::weak_ptr<WebView> webView;  // the sending view; may be empty
};

class ScriptMessageHandler {
public:
    virtual ~ScriptMessageHandler() = default;
    virtual void didReceiveScriptMessage(const ScriptMessage& message) = 0;
};

}  // namespace qvt
