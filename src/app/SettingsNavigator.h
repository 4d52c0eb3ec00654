// SettingsNavigator: takes the settings window to a tab, a search query or an anchor.
//
//   SettingsNavigator navigator{[&] { return bridge; }};
//   navigator.sendSettingsNavigation({.tab = "taskbar"});   // kept until the settings page loads
//   navigator.settingsWebViewDidLoad(webView);               // delivers what was kept
//
// A navigation goes to the given web view, else to the settings panel's, else waits until the settings
// panel's web view has loaded; a later navigation replaces a waiting one. Without a bridge nothing is
// sent or kept. Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/bridge/WebUIBridge.h"
#include "platform/WebView.h"

namespace qvt {

class SettingsNavigator {
public:
    struct SettingsNavigation {
        std::optional<std::string> tab;
        std::optional<std::string> query;
        std::optional<std::string> anchor;

        bool operator==(const SettingsNavigation&) const = default;
    };

    // The bridge events leave through; nothing is sent before it is made.
    explicit SettingsNavigator(std::function<std::shared_ptr<WebUIBridge>()> bridge)
        : bridge_(std::move(bridge)) {}

    void sendSettingsNavigation(const SettingsNavigation& navigation,
                                const std::shared_ptr<WebView>& webView = nullptr);
    // The settings panel's web view has loaded: it receives the navigation kept for it, if any.
    void settingsWebViewDidLoad(const std::shared_ptr<WebView>& webView);

private:
    std::function<std::shared_ptr<WebUIBridge>()> bridge_;
    std::weak_ptr<WebView> settingsWebView_;
    std::optional<SettingsNavigation> pending_;
};

}  // namespace qvt
