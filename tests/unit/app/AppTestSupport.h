// Shared support for the application controller's tests: the shell composed over the simulated Mac
// with its own panels, and a reader of what the bridge delivered to a web view.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/entry/AppComposition.h"
#include "foundation/bridge/BridgeEvent.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/permissions/PermissionCenter.h"
#include "foundation/settings/SettingsStore.h"
#include "panels/WindowCoordinator.h"
#include "panels/menus/TaskbarContextMenuView.h"
#include "platform/sim/SimMac.h"
#include "platform/sim/SimWebView.h"

namespace qvt::test {

// What the bridge delivered to a web view, read back from the scripts it evaluated.
struct Delivery {
    std::string kind;  // "qvt:response" or "qvt:event"
    JSONValue detail;
};
std::vector<Delivery> deliveries(const sim::SimWebView& view);
std::vector<BridgeResponse> responses(const sim::SimWebView& view);
std::vector<BridgeEvent> events(const sim::SimWebView& view);
// The events of one type, in order.
std::vector<BridgeEvent> events(const sim::SimWebView& view, std::string_view type);

// The shell composed over the simulated Mac, with the panels' own coordinator.
class AppHarness {
public:
    // The composition reads the environment's switches only as given here, as the shell reads them
    // once at start.
    explicit AppHarness(AppComposition::Switches switches = {});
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
                        const std::shared_ptr<sim::SimWebView>& view);
    BridgeResponse send(const std::string& type,
                        const std::optional<JSONValue::Object>& payload = std::nullopt);

    // A web view the bridge broadcasts to, as the web-view host registers every panel's view. The
    // caller owns it; the bridge only holds it weakly.
    std::shared_ptr<sim::SimWebView> addWebView();

    // The panels' coordinator, made at launch.
    WindowCoordinator& panels() { return *app->windowCoordinator(); }
    // Whether the panel of a kind is open.
    bool isOpen(WindowCase kind) { return app->windowCoordinator() && panels().window(kind) != nullptr; }
    // Whether the panel of a kind shows in front: open and visible, the application active, and the
    // panel key when it can be.
    bool isInFront(WindowCase kind);
    // How often the panels were asked to open the panel of a kind, as their log tells.
    int openings(WindowCase kind) const;
    // The page of a display's taskbar panel (without one: the first display's), made at launch.
    std::shared_ptr<sim::SimWebView> taskbarView(std::optional<std::uint32_t> display = std::nullopt);
    // The taskbar's context menu as it shows now; null while it shows none.
    const TaskbarContextMenuView* taskbarMenu();
    // Clicks the row of the shown taskbar menu with this id, once the menu has faded in.
    void clickTaskbarMenuRow(const std::string& id);

    sim::SimMac mac;
    std::vector<bool> terminateReplies;
    std::shared_ptr<AppComposition> app;
    // The composition's own.
    SettingsStore* settingsStore = nullptr;
    PermissionCenter* permissionCenter = nullptr;
    std::shared_ptr<sim::SimWebView> view;  // the view `send` uses by default; registered at launch

    // The shell composed over a simulated Mac; without a factory its coordinator is the panels' own.
    static std::shared_ptr<AppComposition> makeApp(
        sim::SimMac& mac, AppComposition::CoordinatorFactory factory = {},
        std::function<void(bool)> reply = [](bool) {}, AppComposition::Switches switches = {});
};

}  // namespace qvt::test
