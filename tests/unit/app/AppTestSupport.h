// Shared support for the application controller's tests: a recording window coordinator, the shell
// composed over the simulated Mac, and a reader of what the bridge delivered to a web view.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/AppWindowCoordinator.h"
#include "app/entry/AppComposition.h"
#include "foundation/bridge/BridgeEvent.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/permissions/PermissionCenter.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/sim/FakeWebView.h"
#include "platform/sim/SimMac.h"

namespace qvt::test {

// The window coordinator as the application controller sees it, recording every call.
class RecordingWindowCoordinator final : public AppWindowCoordinator {
public:
    void open(WindowCase kind, const std::shared_ptr<WebView>&) override {
        if (!unopenable.contains(kind)) opened.push_back(kind);
    }
    bool bringToFront(WindowCase kind) override {
        broughtToFront.push_back(kind);
        return std::find(opened.begin(), opened.end(), kind) != opened.end();
    }
    void relayoutWindows() override { calls.push_back("relayoutWindows"); }
    void updateTaskbarAutoHide() override { calls.push_back("updateTaskbarAutoHide"); }
    AppWindowsTarget appWindowsTarget() const override { return target; }
    void close(WindowCase kind) override { closed.push_back(kind); }
    PanelStatus status(WindowCase) const override { return {}; }
    bool focus(WindowCase kind, const std::shared_ptr<WebView>&) override { return bringToFront(kind); }
    bool setFrame(WindowCase, const Rect&, const std::shared_ptr<WebView>&) override { return false; }
    bool startDrag(WindowCase, const std::shared_ptr<WebView>&) override { return false; }
    bool setMinimized(WindowCase, bool, const std::shared_ptr<WebView>&) override { return false; }
    bool toggleMaximize(WindowCase, const std::shared_ptr<WebView>&) override { return false; }
    std::optional<Rect> setAnchor(WindowCase, const Rect&, std::optional<Size>,
                                  const std::shared_ptr<WebView>&) override {
        return std::nullopt;
    }
    double setTaskbarOverflowHeight(const std::shared_ptr<WebView>&, double) override { return 0; }
    void updateCenterOverflowIds(const std::vector<std::string>&, const std::shared_ptr<WebView>&) override {}
    std::vector<std::string> centerOverflowIds(const std::shared_ptr<WebView>&) const override { return {}; }
    void setAppWindowsTarget(AppWindowsTarget newTarget) override { target = std::move(newTarget); }
    std::optional<std::uint32_t> displayIdOfWebView(const WebView& webView) const override {
        auto it = displayIds.find(webView.identifier());
        if (it == displayIds.end()) return std::nullopt;
        return it->second;
    }

    bool showTaskbarContextMenu(const std::shared_ptr<WebView>&, std::vector<TaskbarContextMenuEntry> entries,
                                const Rect& anchor) override {
        taskbarMenu = std::move(entries);
        menuAnchor = anchor;
        return showsMenus;
    }
    void prepareTaskbarContextMenu(std::vector<TaskbarContextMenuEntry> entries) override {
        preparedMenus.push_back(std::move(entries));
    }
    bool showTrayContextMenu(const std::shared_ptr<WebView>&, const std::string& appName,
                             TrayContextMenuActions actions, const Rect& anchor, Size size) override {
        trayMenuName = appName;
        trayMenu = std::move(actions);
        menuAnchor = anchor;
        trayMenuSize = size;
        return showsMenus;
    }

    // The native menus asked for last; `showsMenus` false plays a page in no window.
    bool showsMenus = true;
    std::optional<std::vector<TaskbarContextMenuEntry>> taskbarMenu;
    // The taskbar menus made ahead, in order.
    std::vector<std::vector<TaskbarContextMenuEntry>> preparedMenus;
    std::optional<std::string> trayMenuName;
    TrayContextMenuActions trayMenu;
    Rect menuAnchor;
    Size trayMenuSize;
    std::vector<WindowCase> opened;
    // Kinds whose panel cannot be made: opening them leaves nothing open.
    std::set<WindowCase> unopenable;
    std::vector<WindowCase> broughtToFront;
    std::vector<WindowCase> closed;
    std::vector<std::string> calls;
    AppWindowsTarget target;
    std::map<std::uint64_t, std::uint32_t> displayIds;
};

// What the bridge delivered to a web view, read back from the scripts it evaluated.
struct Delivery {
    std::string kind;  // "qvt:response" or "qvt:event"
    JSONValue detail;
};
std::vector<Delivery> deliveries(const sim::FakeWebView& view);
std::vector<BridgeResponse> responses(const sim::FakeWebView& view);
std::vector<BridgeEvent> events(const sim::FakeWebView& view);
// The events of one type, in order.
std::vector<BridgeEvent> events(const sim::FakeWebView& view, std::string_view type);

// The shell composed over the simulated Mac with a recording coordinator.
class AppHarness {
public:
    AppHarness();
    ~AppHarness();

    // Sets a setting as the user would have left it (before launch: as stored by an earlier run).
    void storeSetting(std::string_view path, const JSONValue& value);
    void launch();
    // The Dock's preferences as its preference domain holds them now.
    PlistValue::Dictionary dockPreferences() { return mac.preferences.domainContents(sim::kDockDomain); }

    // A request that answers later gets up to this much virtual time, in these steps.
    static constexpr int kLaterAnswerSteps = 100;
    static constexpr double kLaterAnswerStepSeconds = 0.05;

    // Sends a request from the web view through the bridge and returns the one response it got,
    // giving one that answers later the virtual time it needs.
    BridgeResponse send(const std::string& type, const std::optional<JSONValue::Object>& payload,
                        const std::shared_ptr<sim::FakeWebView>& view);
    BridgeResponse send(const std::string& type,
                        const std::optional<JSONValue::Object>& payload = std::nullopt);

    // A web view the bridge broadcasts to, as the web-view host registers every panel's view. The
    // caller owns it; the bridge only holds it weakly.
    std::shared_ptr<sim::FakeWebView> addWebView();

    sim::SimMac mac;
    std::shared_ptr<RecordingWindowCoordinator> coordinator = std::make_shared<RecordingWindowCoordinator>();
    std::vector<bool> terminateReplies;
    std::shared_ptr<AppComposition> app;
    // The composition's own.
    SettingsStore* settingsStore = nullptr;
    PermissionCenter* permissionCenter = nullptr;
    std::shared_ptr<sim::FakeWebView> view;  // the view `send` uses by default; registered at launch

    // The shell composed over a simulated Mac; without a factory its coordinator is the panels' own.
    static std::shared_ptr<AppComposition> makeApp(
        sim::SimMac& mac, AppComposition::CoordinatorFactory factory = {},
        std::function<void(bool)> reply = [](bool) {});
};

}  // namespace qvt::test
