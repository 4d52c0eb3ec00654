// A window coordinator on the simulated Mac, with helpers to read back panels, view stacks and the
// events the web views received.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bridge/WebUIBridge.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/webview/WebViewHost.h"
#include "panels/WindowCoordinator.h"
#include "platform/sim/SimMac.h"
#include "platform/sim/SimPanel.h"
#include "support/PrintGeometry.h"

namespace qvt {

// Reaches the coordinator's state that only other parts of it write.
struct WindowCoordinatorProbe {
    // Hands out the live map by reference, so a write through it changes the coordinator's own
    // state. The other accessors here do the same, and their references are good only while the
    // coordinator that owns them lives.
    static std::map<std::uint32_t, double>& overflowHeights(WindowCoordinator& c) {
        return c.taskbar_->taskbarOverflowHeights_;
    }
    static std::map<std::uint32_t, std::vector<std::string>>& centerOverflowIds(WindowCoordinator& c) {
        return c.taskbar_->taskbarCenterOverflowIdsByDisplayID_;
    }
    static TaskbarAutoHide& autoHide(WindowCoordinator& c) { return *c.taskbar_->taskbarAutoHide_; }
    // The result of find is dereferenced unchecked, so kind has to be one that has a flyout slot.
    static FlyoutSlot& flyout(WindowCoordinator& c, WindowCase kind) { return *c.flyouts_->flyouts_.find(kind); }
    static PanelSlot& contextMenu(WindowCoordinator& c, ContextMenuKind kind) {
        return c.contextMenus_->slots_[kind];
    }
};

// The constructor makes what a coordinator needs and SetUp makes the coordinator, so a derived
// fixture can change the settings or preparesFlyouts first. A test may also call makeCoordinator
// again to replace it.
class CoordinatorTest : public ::testing::Test {
protected:
    CoordinatorTest() {
        bridge = std::make_shared<WebUIBridge>(
            [](const BridgeRequest& request, const std::shared_ptr<WebView>&) {
                // Each request succeeds under its own id, so a page's call gets an answer without
                // any real handler behind it.
                return BridgeResponse::success(request.id);
            },
            mac.log);
        host = WebViewHost::create(mac.webViews, mac.runtime, mac.log, mac.bundles, mac.bundleFiles, registry);
    }

    void makeCoordinator() {
        // The ready callback captures this, so the coordinator must not outlive the fixture.
        coordinator = WindowCoordinator::create({
            .bridge = bridge,
            .webViewHost = host,
            .settingsStore = settings,
            .runtime = mac.runtime,
            .log = mac.log,
            .screens = mac.screens,
            .panels = mac.panels,
            .resourcePath = mac.bundles.mainBundle().resourcePath,
            .onWebViewReady =
                [this](WindowCase kind, const std::shared_ptr<WebView>& view) {
                    ready.emplace_back(kind, view);
                    // Pushed together with the entry in ready, so the same index in both vectors
                    // describes one callback. The count shows how many scripts the page had been
                    // given before it was reported ready.
                    readyAtScriptCount.push_back(
                        static_cast<sim::SimWebView&>(*view).evaluatedScripts.size());
                },
            .permissionStatuses =
                [] {
                    return std::vector<std::pair<std::string, std::string>>{{"accessibility", "granted"},
                                                                            {"calendar", "denied"}};
                },
            .registry = registry,
            .preparesFlyouts = preparesFlyouts,
        });
    }

    void SetUp() override {
        // Screens go in before the coordinator is made, so it starts with both displays present.
        twoScreens();
        makeCoordinator();
    }

    // 1440 x 900 main display 1 and a 1920 x 1080 display 2 to its right.
    void twoScreens() {
        mac.screens.setScreens({sim::SimScreens::make(1, {{0, 0}, {1440, 900}}, 2),
                                sim::SimScreens::make(2, {{1440, 0}, {1920, 1080}}, 1)});
        // Lets work queued by the screen change finish, so that it cannot run in the middle of a
        // test.
        mac.runtime.runUntilIdle();
    }

    void set(const std::string& path, JSONValue value) {
        // A failed ASSERT leaves this helper but not the calling test. The call writes to the
        // store; tests that expect panels to follow call relayoutWindows afterwards.
        ASSERT_TRUE(settings.applyUpdate(path, value).ok()) << path;
    }

    Screen screen(std::uint32_t display) const {
        for (const auto& s : mac.screens.screens()) {
            if (s.displayNumber() == display) return s;
        }
        // An unknown display fails the test without stopping it, and the caller goes on with a
        // default Screen.
        ADD_FAILURE() << "no display " << display;
        return {};
    }

    // The display must have an open taskbar, since at does not make one.
    Panel& taskbar(std::uint32_t display) { return coordinator->taskbarWindows().at(display)->panel(); }

    static std::shared_ptr<sim::SimWebView> simWebView(const Panel& panel) {
        // Null when the panel has no web view yet, which tests use to see that a placeholder
        // stands alone.
        return std::dynamic_pointer_cast<sim::SimWebView>(WindowCoordinator::firstWebView(panel));
    }

    // The identifiers of the content view's subviews, bottom to top ("webView" for a web view).
    static std::vector<std::string> stack(const Panel& panel) {
        std::vector<std::string> names;
        auto content = panel.contentView();
        if (!content) return names;
        for (const auto& sub : content->subviews())
            names.push_back(sub->webView() ? "webView" : sub->identifier());
        return names;
    }

    // The "qvt:event" events a web view received: (type, payload).
    static std::vector<std::pair<std::string, JSONValue::Object>> events(const sim::SimWebView& view) {
        // Reads back the script list from the view's start, so repeated calls count earlier events
        // again.
        std::vector<std::pair<std::string, JSONValue::Object>> found;
        const std::string open = "JSON.parse('";
        for (const auto& script : view.evaluatedScripts) {
            if (script.find("'qvt:event'") == std::string::npos) continue;
            auto start = script.find(open) + open.size();
            // Searching from the end keeps the same characters inside a payload from cutting the
            // JSON short.
            auto end = script.rfind("') }));");
            auto object = JSONValue::decodeObject(script.substr(start, end - start));
            // Text that does not decode to an object is left out, so the result can be shorter
            // than the number of scripts.
            if (!object) continue;
            auto type = object->at("type").asString();
            JSONValue::Object payload;
            // A missing payload, or one that is no object, is reported as an empty object.
            if (auto it = object->find("payload"); it != object->end() && it->second.asObject()) {
                payload = *it->second.asObject();
            }
            found.emplace_back(type ? *type : "", payload);
        }
        return found;
    }

    static std::vector<std::string> eventTypes(const sim::SimWebView& view) {
        std::vector<std::string> types;
        for (auto& [type, payload] : events(view)) types.push_back(type);
        return types;
    }

    // Declared first because settings is built from its parts; members are destroyed in reverse,
    // so it also goes last.
    sim::SimMac mac;
    WindowRegistry registry;
    SettingsStore settings{mac.preferences, mac.bundles, mac.log};
    std::shared_ptr<WebUIBridge> bridge;
    std::shared_ptr<WebViewHost> host;
    std::shared_ptr<WindowCoordinator> coordinator;
    // Whether the coordinator made next makes start, search and quick settings ahead.
    bool preparesFlyouts = false;
    std::vector<std::pair<WindowCase, std::shared_ptr<WebView>>> ready;
    std::vector<std::size_t> readyAtScriptCount;
};

// A coordinator with the taskbar open and the pointer over the first display, for the flyouts'
// tests.
class FlyoutTest : public CoordinatorTest {
protected:
    void SetUp() override {
        CoordinatorTest::SetUp();
        mac.panels.setMouseLocation({700, 500});
        ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    }
    WindowCoordinator::PanelRef open(WindowCase kind) {
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The
        // returned reference lets tests look at the panel even after it has closed.
        EXPECT_TRUE(coordinator->open(kind).ok());
        return coordinator->window(kind);
    }
    FlyoutSlot& slot(WindowCase kind) { return WindowCoordinatorProbe::flyout(*coordinator, kind); }
};

}  // namespace qvt
